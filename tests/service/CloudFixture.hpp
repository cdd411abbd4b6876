#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CloudServer.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/Guid.hpp"
#include "Testing/detail/TempRoot.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace vessik::servicetest {

// The stand-in cloud on 127.0.0.1 with its test CA trusted through the deployment settings,
// time-outs that end only an exchange that would never end (scaled), and a fresh host root per
// test.
class CloudTest : public vhost::testing::TempRootTest {
protected:
    // The time-out a test makes happen.
    static std::chrono::milliseconds ShortTimeout() {
        return vhost::testing::Scaled(std::chrono::milliseconds(1500));
    }

    void SetUp() override {
        TempRootTest::SetUp();
        cloud = std::make_unique<vessik::cloud::CloudServer>(Options());
        cloud->Start();
        caFile = Root() / "test-ca.pem";
        cloud->WriteCaPem(caFile);
        setenv("VESSIK_CA_FILE", caFile.c_str(), 1);
        setenv("VESSIK_API_HOST", cloud->HostPort().c_str(), 1);
        const std::string safetyLimit = vhost::testing::ScaledMs(std::chrono::seconds(30));
        for (const char* name :
             {"VESSIK_CONNECT_TIMEOUT_MS", "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            setenv(name, safetyLimit.c_str(), 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
    }

    void TearDown() override {
        cloud->Stop();
        cloud.reset();
        for (const char* name : {"VESSIK_CA_FILE", "VESSIK_API_HOST", "VESSIK_CONNECT_TIMEOUT_MS",
                                 "VESSIK_HANDSHAKE_TIMEOUT_MS", "VESSIK_READ_TIMEOUT_MS"})
            unsetenv(name);
        mirlec::services::configuration::DeploymentSettings::Reload();
        TempRootTest::TearDown();
    }

    virtual vessik::cloud::CloudServerOptions Options() const { return {}; }

    // Makes every step of an exchange give up after `ShortTimeout()`.
    static void UseShortReadTimeout() {
        setenv("VESSIK_READ_TIMEOUT_MS", std::to_string(ShortTimeout().count()).c_str(), 1);
        setenv("VESSIK_HANDSHAKE_TIMEOUT_MS", std::to_string(ShortTimeout().count()).c_str(), 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
    }

    std::string Url(const std::string& target) const { return cloud->BaseUrl() + target; }

    // The one request logged since the log was last cleared.
    vessik::cloud::LoggedRequest OnlyRequest() const {
        const auto requests = cloud->Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? vessik::cloud::LoggedRequest{} : requests.back();
    }

    std::unique_ptr<vessik::cloud::CloudServer> cloud;
    std::filesystem::path caFile;
};

// Field names of a logged request, in wire order.
inline std::vector<std::string> FieldNames(const vessik::cloud::LoggedRequest& request) {
    std::vector<std::string> names;
    for (const auto& field : request.headers) names.push_back(field.name);
    return names;
}

}  // namespace vessik::servicetest
