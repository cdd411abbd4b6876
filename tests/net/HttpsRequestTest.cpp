/*
 * Drives HttpsRequest against the fixture's local cloud server and checks what reaches the wire
 * and what comes back. It covers the fields each verb sends and their order, answers with status,
 * body and fields, and reuse of one connection. Failures come back as status -1 with a text naming
 * the failed step. Raw TLS captures and closed ports are used where the cloud's own log or
 * listener cannot show a case. The last tests cover trust: the extra authority file named by
 * VESSIK_CA_FILE and the system root store, set through SetRootStoreBundle.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <optional>

#include "CloudFixture.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/HttpsRequest.hpp"
#include "Https/TlsContext.hpp"
#include "LoopbackListeners.hpp"
#include "RawTlsCapture.hpp"
#include "Windows/detail/CertificateStoreTesting.hpp"

namespace {

using vessik::cloud::LeafKind;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;

class HttpsRequestTest : public vessik::servicetest::CloudTest {
protected:
    // The root store and the shared TLS state are reset before the base fixture tears down, so the
    // next test does not start from the trust this one set up.
    void TearDown() override {
        vhost::windows::SetRootStoreBundle({});
        mirlec::network::ReleaseTlsState();
        CloudTest::TearDown();
    }

    // The cloud's host and port go together in the first argument.
    HttpsRequest To(const std::string& target) const {
        return HttpsRequest(cloud->HostPort(), target, "443", 11);
    }
};

TEST_F(HttpsRequestTest, FieldsOfEachVerbOnTheWire) {
    struct Row {
        const char* verb;
        std::string body;
        std::vector<std::string> fields;
        const char* length;
    };
    // A POST with an empty body still sends Content-Length 0, while an empty PATCH sends none,
    // like a GET. The 23 counts the PATCH body: two braces, two newlines, the 14-byte quoted key,
    // the colon and the 4 bytes of true.
    const Row rows[] = {
        {"GET", "", {"Host", "User-Agent"}, nullptr},
        {"POST", "", {"Host", "User-Agent", "Content-Length"}, "0"},
        {"PUT", "{}", {"Host", "User-Agent", "Content-Length"}, "2"},
        {"PATCH", "{\n\"ArchiveIssue\":true\n}", {"Host", "User-Agent", "Content-Length"}, "23"},
        {"PATCH", "", {"Host", "User-Agent"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.verb) + " " + row.body);
        // Cleared for each row so OnlyRequest sees this row's exchange alone.
        cloud->ClearRequests();
        const HttpsRequest request = To("/v3/hubs?a=1");
        const std::string verb = row.verb;
        int status = 0;
        if (verb == "GET") status = request.Get().status;
        if (verb == "POST") status = request.Post(row.body).status;
        if (verb == "PUT") status = request.Put(row.body).status;
        if (verb == "PATCH") status = request.Patch(row.body).status;
        // Any positive status counts: the exchange finished, whatever the cloud answered.
        EXPECT_GT(status, 0);
        const auto logged = OnlyRequest();
        EXPECT_EQ(logged.method, verb);
        EXPECT_EQ(logged.target, "/v3/hubs?a=1");
        EXPECT_EQ(vessik::servicetest::FieldNames(logged), row.fields);
        EXPECT_EQ(logged.Header("Host").value(), cloud->HostPort());
        EXPECT_EQ(logged.Header("User-Agent").value(), "Archicad Beta");
        if (row.length != nullptr) {
            EXPECT_EQ(logged.Header("Content-Length").value_or(""), row.length);
        }
        EXPECT_EQ(std::string(logged.body), row.body);
    }
}

TEST_F(HttpsRequestTest, ARepeatedNameGoesNextToItsNamesake) {
    HttpsRequest request = To("/v3/hubs");
    request.AddHeader("User-Agent", "Mine");
    request.AddHeader("Authorization", "Bearer x");
    request.AddHeader("content-type", "application/json");
    request.Post("{}");
    const auto logged = OnlyRequest();
    // An added User-Agent does not replace the default but follows it. A name's spelling, such as
    // lowercase content-type, is kept, and Content-Length still comes last.
    EXPECT_EQ(vessik::servicetest::FieldNames(logged),
              (std::vector<std::string>{"Host", "User-Agent", "User-Agent", "Authorization",
                                        "content-type", "Content-Length"}));
    EXPECT_EQ(logged.headers[1].value, "Archicad Beta");
    EXPECT_EQ(logged.headers[2].value, "Mine");
}

TEST_F(HttpsRequestTest, ARepeatedNameGoesOutRightAfterTheLastOfItsNameOnTheWire) {
    // The cloud's log parses the head, and its parser groups names itself: the bytes as sent
    // show the client's order.
    vessik::servicetest::RawTlsCapture capture(cloud->Ca().Leaf(LeafKind::Good));
    const std::string hostPort = "127.0.0.1:" + std::to_string(capture.Port());
    HttpsRequest request(hostPort, "/v3/hubs", "443", 11);
    request.AddHeader("X-A", "1");
    request.AddHeader("Authorization", "Bearer t");
    request.AddHeader("User-Agent", "Mine");
    request.AddHeader("x-a", "2");
    request.AddHeader("X-B", "3");
    request.AddHeader("X-A", "4");
    EXPECT_EQ(request.Post("{}").status, 204);
    // Trace: x-a and the later X-A join the first X-A, so grouping ignores case. The added
    // User-Agent joins the default one, and each group keeps the place its name first took.
    EXPECT_EQ(capture.Take(), "POST /v3/hubs HTTP/1.1\r\nHost: " + hostPort +
                                  "\r\nUser-Agent: Archicad Beta\r\nUser-Agent: Mine\r\n"
                                  "X-A: 1\r\nx-a: 2\r\nX-A: 4\r\nAuthorization: Bearer t\r\n"
                                  "X-B: 3\r\nContent-Length: 2\r\n\r\n{}");
}

TEST_F(HttpsRequestTest, AnswersComeBackWithStatusBodyAndFieldsAndNothingIsPrinted) {
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"},
                     Misbehaviour::ExtraHeaders({{"X-Answer", "yes"}}));
    // Captures standard output to check that the exchange prints nothing.
    testing::internal::CaptureStdout();
    const HttpsGetResult got = To("/v3/hubs").Get();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A 401 is still an answer, with its fields, not a failure.
    EXPECT_EQ(got.status, 401);
    bool found = false;
    // Each header pair holds the value first and the name second.
    for (const auto& [value, name] : got.headers)
        found = found || (name == "X-Answer" && value == "yes");
    EXPECT_TRUE(found);

    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::WithStatus(404, "nope"));
    const HttpsGetResult missing = To("/v3/hubs").Get();
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "nope");
}

TEST_F(HttpsRequestTest, OneRequestSentTwiceMakesTwoExchangesOverOneKeptConnection) {
    const HttpsRequest request = To("/v3/hubs");
    request.Get();
    request.Get();
    const auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The same connection id on both logged requests shows that the second exchange reused the
    // first one's connection.
    EXPECT_EQ(requests[0].connectionId, requests[1].connectionId);
}

TEST_F(HttpsRequestTest, FailedExchangesAreStatusMinusOneWithTheStepsText) {
    // Refused certificates.
    for (const LeafKind kind : {LeafKind::SelfSigned, LeafKind::Expired, LeafKind::WrongName}) {
        SCOPED_TRACE(std::string(vessik::cloud::ToString(kind)));
        cloud->SetLeaf(kind);
        const HttpsResult result = To("/v3/hubs").Post("{}");
        // Each refused certificate fails before any request is sent, as the count of zero below
        // confirms.
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.body.rfind("failed on ssl handshake ", 0), 0u) << result.body;
    }
    cloud->SetLeaf(LeafKind::Good);
    EXPECT_EQ(cloud->RequestCount(), 0u);

    // The name given as "localhost" is verified as such.
    const HttpsRequest byName("localhost:" + std::to_string(cloud->Port()), "/v3/hubs", "443", 11);
    // Reaching the cloud, the request gets 401, so the certificate is accepted for that name.
    EXPECT_EQ(byName.Get().status, 401);

    // Nothing is sent for an empty host or a field that would split the message.
    EXPECT_EQ(HttpsRequest("", "/v3/hubs", "443", 11).Get().status, -1);
    EXPECT_TRUE(HttpsRequest("", "/v3/hubs", "443", 11).Get().body.empty());
    HttpsRequest injected = To("/v3/hubs");
    injected.AddHeader("Authorization", "Bearer a\r\nX-Injected: 1");
    EXPECT_EQ(injected.Get().status, -1);
    // Only the localhost request above reached the cloud; the empty host and the split field sent
    // nothing.
    EXPECT_EQ(cloud->RequestCount(), 1u);

    // An answer larger than 8 MiB.
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::HugeBody(8 * 1024 * 1024 + 1));
    const auto huge = To("/v3/hubs").Get();
    EXPECT_EQ(huge.status, -1);
    EXPECT_EQ(huge.body.rfind("failed to read response", 0), 0u) << huge.body;

    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Drop());
    const auto dropped = To("/v3/hubs").Get();
    EXPECT_EQ(dropped.status, -1);
    EXPECT_EQ(dropped.body.rfind("failed to read response", 0), 0u) << dropped.body;

    UseShortReadTimeout();
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Stall());
    const auto start = std::chrono::steady_clock::now();
    const auto stalled = To("/v3/hubs").Get();
    // The short read timeout must end the stall well within the scaled ten seconds; the stalled
    // handlers are then released.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              vhost::testing::Scaled(std::chrono::seconds(10)));
    EXPECT_EQ(stalled.status, -1);
    EXPECT_EQ(stalled.body.rfind("failed to read response", 0), 0u) << stalled.body;
    cloud->ReleaseStalls();

    // A listener that never speaks TLS, then nobody listening.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor silent(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const std::string port = std::to_string(silent.local_endpoint().port());
    // The acceptor never accepts or answers, so the TCP connection opens but no TLS reply comes.
    // Here the host has no port, and the port is the third argument.
    const auto handshake = HttpsRequest("127.0.0.1", "/", port, 11).Get();
    EXPECT_EQ(handshake.status, -1);
    EXPECT_EQ(handshake.body.rfind("failed on ssl handshake ", 0), 0u) << handshake.body;
    // A port that is ours and has no listener.
    const vessik::servicetest::ClosedPort closed;
    const auto refused =
        HttpsRequest("127.0.0.1:" + std::to_string(closed.Port()), "/", "443", 11).Get();
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.body.rfind("failed to connect url", 0), 0u) << refused.body;
}

TEST_F(HttpsRequestTest, AFailedStepsTextIsItsWordsDirectlyFollowedByTheCause) {
    struct Row {
        const char* what;
        const char* reply;  // nullptr: nobody listens
        const char* text;
    };
    // Each text is the step's words with the cause appended directly, with no separator: "failed
    // to connect url" plus "Connection refused". A 100-byte Content-Length with only 3 bytes sent
    // gives a truncated stream, and "zz" is not a hex chunk size.
    const Row rows[] = {
        {"a refused connection", nullptr, "failed to connect urlConnection refused"},
        {"a cut answer", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc",
         "failed to read responsestream truncated"},
        {"a bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "failed to read responsebad chunk"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only one of the two is alive per row; both are destroyed at the end of the iteration.
        std::optional<vessik::servicetest::RawTlsCapture> server;
        std::optional<vessik::servicetest::ClosedPort> closed;
        if (row.reply != nullptr) {
            server.emplace(cloud->Ca().Leaf(LeafKind::Good), row.reply);
        } else {
            closed.emplace();
        }
        const auto port = server ? server->Port() : closed->Port();
        const HttpsGetResult answer =
            HttpsRequest("127.0.0.1:" + std::to_string(port), "/v3/hubs", "443", 11).Get();
        EXPECT_EQ(answer.status, -1);
        EXPECT_EQ(answer.body, row.text);
    }
}

TEST_F(HttpsRequestTest, RootCertificatesComeFromTheSystemAndTheExtraFile) {
    boost::asio::ssl::context context(boost::asio::ssl::context::tls_client);
    EXPECT_NO_THROW(LoadRootCertificates(context));
    // The setting is read through DeploymentSettings, so it is reloaded after the variable
    // changes.
    setenv("VESSIK_CA_FILE", (Root() / "missing.pem").c_str(), 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    boost::asio::ssl::context other(boost::asio::ssl::context::tls_client);
    EXPECT_THROW(LoadRootCertificates(other), mirlec::network::SecurityException);
    // An exchange reports it as a failure of the host's family; nothing is sent.
    try {
        To("/v3/hubs").Get();
        ADD_FAILURE() << "no exception";
    } catch (const GS::GSException& e) {
        // The message names the missing file, and the failure comes before anything is sent.
        EXPECT_NE(e.GetMessage().ToUtf8().find("missing.pem"), std::string::npos);
    }
    EXPECT_EQ(cloud->RequestCount(), 0u);
}

// The system's root store, read only when a chain first needs it, trusts exactly its own
// authorities.
TEST_F(HttpsRequestTest, TheSystemStoreIsReadOnFirstNeedAndTrustsItsAuthoritiesOnly) {
    // A second cloud server writes its own authority, which the handshake below does not accept
    // for this cloud.
    const auto otherCa = Root() / "other-ca.pem";
    {
        vessik::cloud::CloudServer other;
        other.Start();
        other.WriteCaPem(otherCa);
        other.Stop();
    }
    const auto handshake = [&](const std::filesystem::path& store) {
        namespace ssl = boost::asio::ssl;
        // The store points at a missing file while the system authorities are installed and is
        // swapped just after, so the result shows what the store holds at verification time.
        vhost::windows::SetRootStoreBundle(Root() / "missing.pem");
        ssl::context context(ssl::context::tls_client);
        context.set_verify_mode(ssl::verify_peer);
        mirlec::network::TrustSystemAuthorities(context.native_handle());
        // Read on first need: what the store holds when the chain is verified counts.
        vhost::windows::SetRootStoreBundle(store);
        boost::asio::io_context ioc;
        ssl::stream<boost::asio::ip::tcp::socket> stream(ioc, context);
        stream.lowest_layer().connect({boost::asio::ip::make_address("127.0.0.1"), cloud->Port()});
        boost::system::error_code ec;
        stream.handshake(ssl::stream_base::client, ec);
        return !ec;
    };
    EXPECT_TRUE(handshake(caFile));
    EXPECT_FALSE(handshake(otherCa));
    EXPECT_FALSE(handshake(Root() / "missing.pem"));
    // When opening the system store fails, even the right authority is not trusted.
    vhost::InjectFailure("CertOpenSystemStoreW", -1);
    EXPECT_FALSE(handshake(caFile));
}

// Without the extra file an exchange trusts the system's root store, and nothing else: not the
// TLS library's own folders.
TEST_F(HttpsRequestTest, WithoutTheExtraFileTheSystemStoreDecides) {
    unsetenv("VESSIK_CA_FILE");
    mirlec::services::configuration::DeploymentSettings::Reload();
    for (const bool holdsTestCa : {true, false}) {
        SCOPED_TRACE(holdsTestCa ? "the store holds the test CA" : "the system's bundle");
        // Released each time so the exchange builds a new context from the current store.
        mirlec::network::ReleaseTlsState();
        // An empty path leaves the system's own bundle, which does not get this cloud's
        // certificate accepted.
        vhost::windows::SetRootStoreBundle(holdsTestCa ? caFile : std::filesystem::path());
        const auto answer = To("/v3/hubs").Get();
        if (holdsTestCa) {
            EXPECT_GT(answer.status, 0) << answer.body;
        } else {
            EXPECT_EQ(answer.status, -1);
            EXPECT_EQ(answer.body.rfind("failed on ssl handshake ", 0), 0u) << answer.body;
        }
    }
}

}  // namespace
