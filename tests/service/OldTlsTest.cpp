// TLS 1.2 is the clients' own minimum, and SNI carries the name they were given. The system's
// OpenSSL defaults already refuse TLS 1.0 and 1.1, which would hide a client that lost its
// minimum; this program therefore runs with permissive defaults (permissive-openssl.cnf, set
// before OpenSSL starts), so only the clients' settings refuse the old server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CloudFixture.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/HttpsRequest.hpp"
#include "LoopbackListeners.hpp"

namespace {

using vessik::cloud::LeafKind;
using vessik::servicetest::OldTlsListener;
namespace Method = HTTP::MessageHeader::Method;

class OldTlsTest : public vessik::servicetest::CloudTest {};

std::string At(const std::string& host, std::uint16_t port) {
    return host + ":" + std::to_string(port);
}

TEST_F(OldTlsTest, OlderThanTls12IsRefusedAndTheNameGoesOutAsSni) {
    OldTlsListener old(cloud->Ca().Leaf(LeafKind::Good));
    // The server works for a client that still speaks TLS 1.0, and so would a client that
    // kept to the (permissive) defaults of this program.
    ASSERT_TRUE(vessik::servicetest::OldClientCompletesHandshake(old.Port()));

    // By name: SNI carries it; by address: no SNI. Neither client goes below TLS 1.2.
    mirlec::httpclient::SimpleClient client;
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        EXPECT_THROW(client.Request(GS::UniString("https://" + At(host, old.Port()) + "/", CC_UTF8),
                                    Method::Get),
                     mirlec::network::SecurityException);
        const HttpsGetResult answer = HttpsRequest(At(host, old.Port()), "/", "443", 11).Get();
        EXPECT_EQ(answer.status, -1);
        EXPECT_EQ(answer.body.rfind("failed on ssl handshake ", 0), 0u) << answer.body;
    }
    EXPECT_EQ(old.Names(5), (std::vector<std::string>{"", "localhost", "localhost", "", ""}));
    EXPECT_EQ(old.CompletedHandshakes(), 1);  // the old client's only
}

}  // namespace

int main(int argc, char** argv) {
    // OpenSSL reads its configuration once, possibly before main: start again with it set.
    if (std::getenv("VESSIK_TEST_OPENSSL_CONF_SET") == nullptr) {
        setenv("OPENSSL_CONF", VESSIK_PERMISSIVE_OPENSSL_CONF, 1);
        setenv("VESSIK_TEST_OPENSSL_CONF_SET", "1", 1);
        execv("/proc/self/exe", argv);
        return 127;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
