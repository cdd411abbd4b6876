#pragma once

#include <memory>
#include <string>

#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudFixture.hpp"
#include "Configuration/ConfigService.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace vessik::servicetest {

// The stand-in cloud with the add-on signed in to it: a fresh configuration, an access token the
// cloud minted, and a client of the service.
class SignedInCloudTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        mirlec::services::ConfigService::ResetForTesting();
        token = cloud->MintAccessToken();
        mirlec::services::authentication::PellaroAuthenticator::GetInstance()
            ->SetAccessTokenForTesting(GS::UniString(token, CC_UTF8));
        client = std::make_shared<mirlec::services::PellaroClient>();
    }
    void TearDown() override {
        mirlec::services::authentication::PellaroAuthenticator::GetInstance()
            ->SetAccessTokenForTesting(GS::UniString());
        mirlec::services::ConfigService::ResetForTesting();
        CloudTest::TearDown();
    }

    std::string token;
    std::shared_ptr<mirlec::services::PellaroClient> client;
};

}  // namespace vessik::servicetest
