// What both clients (the host's HTTP module under SimpleClient, and HttpsRequest) guarantee
// about the connection itself: the peer's name is checked also when reached by a DNS name, a
// connect that never completes ends at the connect time-out, and a request they refuse never
// opens a connection. (The TLS minimum and SNI: OldTlsTest.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CloudFixture.hpp"
#include "GSRoot/GSException.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/HttpsRequest.hpp"
#include "LoopbackListeners.hpp"

namespace {

using mirlec::httpclient::NameValueList;
using mirlec::httpclient::SimpleClient;
using vessik::cloud::LeafKind;
using vessik::servicetest::ClosedPort;
using vessik::servicetest::ConnectionCounter;
using vessik::servicetest::FullBacklogListener;
namespace Method = HTTP::MessageHeader::Method;

class TransportSafetyTest : public vessik::servicetest::CloudTest {
protected:
    static std::string At(const std::string& host, std::uint16_t port) {
        return host + ":" + std::to_string(port);
    }
    // One GET over the host module; raises what the module raises.
    static Int32 HostModuleGet(const std::string& hostPort) {
        SimpleClient client;
        return client
            .Request(GS::UniString("https://" + hostPort + "/v3/hubs", CC_UTF8), Method::Get)
            .status;
    }
    static HttpsGetResult HttpsGet(const std::string& hostPort) {
        return HttpsRequest(hostPort, "/v3/hubs", "443", 11).Get();
    }
    static void SetConnectTimeout(const char* milliseconds) {
        setenv("VESSIK_CONNECT_TIMEOUT_MS", milliseconds, 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
    }
};

TEST_F(TransportSafetyTest, ACertificateForAnotherNameIsRefusedWhenReachedByName) {
    // The wrong-name leaf names neither "localhost" nor 127.0.0.1; by either, both clients
    // refuse it before anything is sent.
    cloud->SetLeaf(LeafKind::WrongName);
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        EXPECT_THROW(HostModuleGet(At(host, cloud->Port())), mirlec::network::SecurityException);
        const HttpsGetResult answer = HttpsGet(At(host, cloud->Port()));
        EXPECT_EQ(answer.status, -1);
        EXPECT_EQ(answer.body.rfind("failed on ssl handshake ", 0), 0u) << answer.body;
    }
    EXPECT_EQ(cloud->RequestCount(), 0u);

    // The good leaf carries both names: both clients reach the service by either.
    cloud->SetLeaf(LeafKind::Good);
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(HostModuleGet(At(host, cloud->Port())), 401);
        EXPECT_EQ(HttpsGet(At(host, cloud->Port())).status, 401);
    }
}

TEST_F(TransportSafetyTest, AConnectThatNeverCompletesEndsAtTheConnectTimeout) {
    FullBacklogListener full;
    SetConnectTimeout("300");
    EXPECT_THROW(HostModuleGet(At("127.0.0.1", full.Port())), mirlec::network::TimeoutException);
    const HttpsGetResult answer = HttpsGet(At("127.0.0.1", full.Port()));
    EXPECT_EQ(answer.status, -1);
    EXPECT_EQ(answer.body.rfind("failed to connect url", 0), 0u) << answer.body;
    EXPECT_NE(answer.body.find("timeout"), std::string::npos) << answer.body;

    // A port with no listener refuses at once, whatever the time-out; the cause names the
    // address tried.
    ClosedPort closed;
    SetConnectTimeout("60000");
    try {
        HostModuleGet(At("127.0.0.1", closed.Port()));
        ADD_FAILURE() << "connected";
    } catch (const mirlec::network::ConnectionException& e) {
        EXPECT_EQ(e.GetMessage().ToUtf8().rfind(
                      "cannot connect to " + At("127.0.0.1", closed.Port()) + ": ", 0),
                  0u)
            << e.GetMessage().ToUtf8();
    }
    const HttpsGetResult refused = HttpsGet(At("127.0.0.1", closed.Port()));
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.body.rfind("failed to connect url", 0), 0u) << refused.body;
}

TEST_F(TransportSafetyTest, ARefusedRequestOpensNoConnection) {
    ConnectionCounter counter;
    const std::string hostPort = At("127.0.0.1", counter.Port());
    // The counter never answers: a request wrongly sent ends at these short time-outs and fails
    // its row, rather than holding the test for the safety limits.
    UseShortReadTimeout();
    SetConnectTimeout(std::to_string(ShortTimeout().count()).c_str());

    // The host module, under the service client: a field that would change the message.
    SimpleClient client;
    const GS::UniString address("https://" + hostPort + "/v3/hubs");
    for (const NameValueList& fields :
         {NameValueList{{"Bad Name", "1"}}, NameValueList{{"X-Value", "a\r\nb"}},
          NameValueList{{"X-Value", GS::UniString(std::string("a\0b", 3), CC_UTF8)}}}) {
        NameValueList headers = fields;
        EXPECT_THROW(client.RequestWithHeaders(address, {}, headers, Method::Get),
                     GS::IllegalArgumentException);
    }
    client.SetBearerToken("a\nb");
    EXPECT_THROW(client.Request(address, Method::Get), GS::IllegalArgumentException);

    // HttpsRequest: every refusal is a failed exchange with its reason.
    struct Row {
        const char* name;
        std::string host;
        std::string target;
        std::vector<std::pair<std::string, std::string>> fields;  // (name, value)
        const char* reason;
    };
    const Row rows[] = {
        {"NUL in a value",
         hostPort,
         "/",
         {{"X-A", std::string("a\0b", 3)}},
         "invalid header field"},
        {"CR in a name", hostPort, "/", {{"X\rA", "1"}}, "invalid header field"},
        {"LF in a name", hostPort, "/", {{"X\nA", "1"}}, "invalid header field"},
        {"blank in a name", hostPort, "/", {{"X A", "1"}}, "invalid header field"},
        {"colon in a name", hostPort, "/", {{"X:A", "1"}}, "invalid header field"},
        {"empty name", hostPort, "/", {{"", "1"}}, "invalid header field"},
        {"non-ASCII name", hostPort, "/", {{"\xC3\xA9", "1"}}, "invalid header field"},
        {"a second Host", hostPort, "/", {{"Host", "elsewhere"}}, "invalid header field"},
        {"a second length", hostPort, "/", {{"content-length", "5"}}, "invalid header field"},
        {"a transfer coding",
         hostPort,
         "/",
         {{"Transfer-Encoding", "chunked"}},
         "invalid header field"},
        {"CR LF in the target", hostPort, "/a\r\nX-Injected: 1", {}, "invalid request target"},
        {"LF in the target", hostPort, "/a\nb", {}, "invalid request target"},
        {"blank in the target", hostPort, "/a b", {}, "invalid request target"},
        {"NUL in the target", hostPort, std::string("/a\0b", 4), {}, "invalid request target"},
        {"blank in the host",
         "127.0.0 .1:" + std::to_string(counter.Port()),
         "/",
         {},
         "invalid host"},
        {"slash in the host",
         "127.0.0.1/x:" + std::to_string(counter.Port()),
         "/",
         {},
         "invalid host"},
        {"user in the host",
         "u@127.0.0.1:" + std::to_string(counter.Port()),
         "/",
         {},
         "invalid host"},
        {"escape in the host",
         "127.0.0.%31:" + std::to_string(counter.Port()),
         "/",
         {},
         "invalid host"},
        {"CR LF in the host", "127.0.0.1\r\nX: 1", "/", {}, "invalid host"},
        {"non-ASCII host", "h\xC3\xA9:" + std::to_string(counter.Port()), "/", {}, "invalid host"},
        {"bad port", "127.0.0.1:1/2", "/", {}, "invalid host"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HttpsRequest request(row.host, row.target, "443", 11);
        for (const auto& [name, value] : row.fields) request.AddHeader(name, value);
        const HttpsResult posted = request.Post("{}");
        EXPECT_EQ(posted.status, -1);
        EXPECT_EQ(posted.body, row.reason);
        EXPECT_EQ(request.Get().body, row.reason);
    }
    EXPECT_EQ(counter.Connections(), 0);

    // The counter sees a request that is sent (it never answers: the handshake times out).
    EXPECT_EQ(HttpsRequest(hostPort, "/", "443", 11).Get().status, -1);
    EXPECT_EQ(counter.Connections(), 1);
}

}  // namespace
