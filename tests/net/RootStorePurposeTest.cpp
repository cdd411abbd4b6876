// The system's root store vouches for servers only through roots Windows trusts for server
// authentication: an administrator can restrict a root to other purposes (e-mail, code signing)
// through its enhanced-key-usage property, which the TLS library never sees. The stand-in's store
// models the property and the certificate's own extension.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CloudFixture.hpp"
#include "Https/HttpsRequest.hpp"
#include "Https/SystemRootCertificates.hpp"
#include "Https/TlsContext.hpp"
#include "Windows/CertificateStoreApi.hpp"
#include "Windows/detail/CertificateStoreTesting.hpp"

namespace {

using Der = std::vector<unsigned char>;
using Usages = std::optional<std::vector<std::string>>;

const std::string serverAuth = szOID_PKIX_KP_SERVER_AUTH;
const std::string email = szOID_PKIX_KP_EMAIL_PROTECTION;
const std::string codeSigning = "1.3.6.1.5.5.7.3.3";

class RootStorePurposeTest : public vessik::servicetest::CloudTest {
protected:
    void TearDown() override {
        vhost::windows::SetRootStoreBundle({});
        mirlec::network::ReleaseTlsState();
        CloudTest::TearDown();
    }

    // The one certificate of a PEM text, as the store gives it.
    Der DerOf(const std::string& pem, const char* name) {
        const auto file = Root() / name;
        std::ofstream(file) << pem;
        vhost::windows::SetRootStoreBundle(file);
        const auto certificates = mirlec::network::SystemRootCertificates();
        EXPECT_EQ(certificates.size(), 1u);
        return certificates.empty() ? Der() : certificates.front();
    }
};

TEST_F(RootStorePurposeTest, OnlyRootsTrustedForServerAuthenticationAreTaken) {
    // The test CA has no enhanced-key-usage extension; the server's certificate lists server
    // authentication in its own.
    const Der ca = DerOf(cloud->Ca().CaCertificatePem(), "ca.pem");
    const std::string& chain = cloud->Ca().Leaf(vessik::cloud::LeafKind::Good).chainPem;
    const std::string end = "-----END CERTIFICATE-----\n";
    const std::string leafPem = chain.substr(0, chain.find(end) + end.size());
    const Der leaf = DerOf(leafPem, "leaf.pem");
    const auto bundle = Root() / "bundle.pem";
    std::ofstream(bundle) << cloud->Ca().CaCertificatePem() << leafPem;
    struct Row {
        const char* what;
        Usages caProperty;
        Usages leafProperty;
        bool caTaken;
        bool leafTaken;
    };
    const Row rows[] = {
        {"no restriction", std::nullopt, std::nullopt, true, true},
        {"the CA for e-mail only", std::vector{email}, std::nullopt, false, true},
        {"the CA for no purpose", std::vector<std::string>{}, std::nullopt, false, true},
        {"the CA for code signing and servers", std::vector{codeSigning, serverAuth}, std::nullopt,
         true, true},
        // The property narrows what the certificate's own extension allows.
        {"the leaf for e-mail only", std::nullopt, std::vector{email}, true, false},
        {"the leaf for e-mail and servers", std::nullopt, std::vector{email, serverAuth}, true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vhost::windows::SetRootStoreBundle(bundle);
        vhost::windows::SetRootStoreUsageProperty(ca, row.caProperty);
        vhost::windows::SetRootStoreUsageProperty(leaf, row.leafProperty);
        const auto taken = mirlec::network::SystemRootCertificates();
        EXPECT_EQ(taken.size(), std::size_t{row.caTaken} + std::size_t{row.leafTaken});
        EXPECT_EQ(std::find(taken.begin(), taken.end(), ca) != taken.end(), row.caTaken);
        EXPECT_EQ(std::find(taken.begin(), taken.end(), leaf) != taken.end(), row.leafTaken);
    }
}

TEST_F(RootStorePurposeTest, ARootRestrictedToEmailDoesNotVouchForTheServer) {
    unsetenv("VESSIK_CA_FILE");
    mirlec::services::configuration::DeploymentSettings::Reload();
    const Der ca = DerOf(cloud->Ca().CaCertificatePem(), "ca.pem");
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted to e-mail" : "not restricted");
        mirlec::network::ReleaseTlsState();
        vhost::windows::SetRootStoreBundle(caFile);
        if (restricted) vhost::windows::SetRootStoreUsageProperty(ca, std::vector{email});
        const auto answer = HttpsRequest(cloud->HostPort(), "/v3/hubs", "443", 11).Get();
        if (!restricted) {
            EXPECT_GT(answer.status, 0) << answer.body;
        } else {
            EXPECT_EQ(answer.status, -1);
            EXPECT_EQ(answer.body.rfind("failed on ssl handshake ", 0), 0u) << answer.body;
        }
    }
}

}  // namespace
