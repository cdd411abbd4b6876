// The server over real TLS on 127.0.0.1: certificates, the request log, connections, limits.

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.hpp"
#include "NetFixture.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace vessik::cloud::testing {
namespace {

using Transport = NetTest;

// The process id keeps parallel test processes apart, and the counter keeps repeated calls within
// one process apart.
std::filesystem::path TempFile(const std::string& stem) {
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

TEST_F(Transport, ClientsTrustOnlyTheGoodLeaf) {
    const auto caFile = TempFile("vessik-cloud-ca");
    // curl can only take the CA from a file, while the in-process client gets it as text.
    server_.WriteCaPem(caFile);
    const bool haveCurl = ChildProcess::Available("curl");
    struct Row {
        LeafKind leaf;
        const char* host;
        bool accepted;
    };
    const Row rows[] = {
        {LeafKind::Good, "localhost", true},        {LeafKind::Good, "127.0.0.1", true},
        {LeafKind::Expired, "localhost", false},    {LeafKind::WrongName, "localhost", false},
        {LeafKind::WrongName, "127.0.0.1", false},  {LeafKind::SelfSigned, "localhost", false},
        {LeafKind::SelfSigned, "127.0.0.1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(ToString(row.leaf)) + " for " + row.host);
        // Each row swaps the certificate and empties the log, so the count at the end of the loop
        // reflects only this row.
        server_.SetLeaf(row.leaf);
        server_.ClearRequests();

        WireResponse response;
        const auto ec =
            Fetch(server_.Port(), ClientOptions(row.host), "GET", "/pages/tls", {}, {}, response);
        // An error here means the TLS handshake failed, so no HTTP request was sent.
        EXPECT_EQ(!ec, row.accepted) << ec.message();

        if (haveCurl) {
            const std::string url = "https://" + std::string(row.host) + ":" +
                                    std::to_string(server_.Port()) + "/pages/tls";
            // -q ignores any curlrc, --noproxy "*" keeps proxy variables from rerouting the
            // request, and -w prints only the status code, because the body goes to /dev/null.
            ChildProcess curl({"curl", "-q", "-sS", "--noproxy", "*", "--max-time", "20",
                               "--cacert", caFile.string(), "-o", "/dev/null", "-w", "%{http_code}",
                               url});
            const auto output = curl.ReadAll(30s);
            const auto status = curl.Wait(30s);
            ASSERT_TRUE(status.has_value());
            // 60: the peer's certificate failed verification.
            EXPECT_EQ(*status, row.accepted ? 0 : 60);
            if (row.accepted) {
                EXPECT_EQ(output, "200");
            }
        }
        // An accepted row logs one request per client that ran. A rejected row logs none, because
        // verification fails before HTTP starts.
        EXPECT_EQ(server_.RequestCount(), row.accepted ? (haveCurl ? 2u : 1u) : 0u);
    }
    std::filesystem::remove(caFile);
    // The skip is reported only after every row has been checked with the in-process client.
    if (!haveCurl) GTEST_SKIP() << "curl is not installed; checked with OpenSSL only";
}

TEST_F(Transport, LogKeepsHeaderFieldsInWireOrderAndMultipartParts) {
    const std::string json = R"({"ViewType":"ThreeD","ViewName":"3D"})";
    // The explicit length of 17 keeps the embedded NUL and the "tail" after it, which a C-string
    // constructor would cut off. The bytes also hold CRLF and "--", which the multipart parser
    // must not treat as a boundary.
    const std::string png("\x89PNG\r\n\x1a\n\r\n--\0tail", 17);
    const std::string delimiter = "--" + kBoundary;
    const std::string body = delimiter +
                             "\r\nContent-Type: application/json\r\n"
                             "Content-Disposition: form-data; name=\"viewpointInput\"\r\n\r\n" +
                             json + "\r\n" + delimiter +
                             "\r\nContent-Disposition: form-data; name=\"viewpoint.png\"; "
                             "filename=\"viewpoint.png\"\r\nContent-Type: image/png\r\n\r\n" +
                             png + "\r\n" + delimiter + "--\r\n";
    // Mixed case and a repeated name (X-Zeta, then x-zeta) test that the log keeps fields exactly
    // as sent, neither merged nor sorted.
    const std::vector<HeaderField> headers = {
        {"User-Agent", "Whatever Floats your boat 2.0"},
        {"X-Zeta", "1"},
        {"authorization", "Bearer " + token_},
        {"x-zeta", "2"},
        {"Content-Type", "multipart/form-data; boundary=" + kBoundary},
    };
    const std::string target = kProject + "/Issues/1001/Viewpoints";
    const WireResponse created = Send("POST", target, headers, body);
    ASSERT_EQ(created.status, 201) << created.body;

    const std::vector<LoggedRequest> log = server_.Requests();
    ASSERT_EQ(log.size(), 1u);
    const LoggedRequest& request = log[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, target);
    // TlsTestClient::Build writes Host first and Content-Length last, so the expected list is the
    // sent headers with those two around them.
    std::vector<HeaderField> want = {{"Host", "127.0.0.1:" + std::to_string(server_.Port())}};
    want.insert(want.end(), headers.begin(), headers.end());
    want.push_back({"Content-Length", std::to_string(body.size())});
    EXPECT_EQ(request.headers, want);
    EXPECT_EQ(request.body, body);
    ASSERT_TRUE(request.multipartOk);
    ASSERT_EQ(request.parts.size(), 2u);
    EXPECT_EQ(
        request.parts[0].headers,
        (std::vector<HeaderField>{{"Content-Type", "application/json"},
                                  {"Content-Disposition", "form-data; name=\"viewpointInput\""}}));
    EXPECT_EQ(request.parts[0].body, json);
    EXPECT_EQ(request.parts[1].name, "viewpoint.png");
    EXPECT_EQ(request.parts[1].contentType, "image/png");
    EXPECT_EQ(request.parts[1].body, png);

    // The snapshot is downloadable from the address the answer gives, without a token.
    const WireResponse image = Send("GET", TargetOf(At(created.body, "/Image/Url")));
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.body, png);
    EXPECT_EQ(image.Header("Content-Type"), "image/png");
}

TEST_F(Transport, KeptAliveConnectionsCarrySeveralRequests) {
    TlsTestClient client(server_.Port(), ClientOptions());
    ASSERT_FALSE(client.Connect());
    WireResponse response;
    ASSERT_FALSE(client.Exchange("GET", "/pages/one", {}, {}, response));
    ASSERT_FALSE(client.Exchange("GET", "/pages/two", {}, {}, response));
    ASSERT_FALSE(client.Exchange("GET", "/pages/three", {{"Connection", "close"}}, {}, response));
    EXPECT_EQ(response.Header("Connection"), "close");
    // The read must fail, because the server closed the connection after the answer marked close.
    EXPECT_TRUE(client.Read(response));  // the server closed the connection after that answer
    // Send opens a new connection, so this request must carry a different connection id.
    Send("GET", "/pages/four");

    const auto log = server_.Requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].connectionId, log[1].connectionId);
    EXPECT_EQ(log[1].connectionId, log[2].connectionId);
    EXPECT_NE(log[2].connectionId, log[3].connectionId);
    // Sequence numbers run consecutively across connections: here the first number plus 0 to 3.
    for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].sequence, log[0].sequence + i);
}

TEST_F(Transport, ExpectContinueIsAnsweredBeforeTheBody) {
    TlsTestClient client(server_.Port(), ClientOptions());
    ASSERT_FALSE(client.Connect());
    const std::string request =
        client.Build("POST", "/pages/form", {{"Expect", "100-continue"}}, "payload");
    // headEnd points just past the blank line, so the first write sends only the request head and
    // the body waits for the interim answer.
    const std::size_t headEnd = request.find("\r\n\r\n") + 4;
    ASSERT_FALSE(client.Write(request.substr(0, headEnd)));
    WireResponse interim;
    ASSERT_FALSE(client.Read(interim));
    EXPECT_EQ(interim.status, 100);
    ASSERT_FALSE(client.Write(request.substr(headEnd)));
    WireResponse final;
    ASSERT_FALSE(client.Read(final));
    // The page answers 405, yet the log must still hold the whole body, sent only after the 100.
    EXPECT_EQ(final.status, 405);
    EXPECT_EQ(server_.Requests().at(0).body, "payload");
}

TEST_F(Transport, LargeUploadArrivesWhole) {
    // 64 MiB and a bit, in bytes that cannot hold the delimiter.
    std::string file(64u * 1024 * 1024 + 3, '\0');
    std::uint32_t x = 12345;
    for (char& c : file) {
        x = x * 1103515245u + 12345u;
        // Each byte is a lowercase letter, so the file never contains the "-" characters that
        // every delimiter starts with.
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    const std::string delimiter = "--" + kBoundary;
    const std::string body =
        delimiter +
        "\r\nContent-Type: application/ifc\r\n"
        "Content-Disposition: form-data; name=\"Big.ifc\"; filename=\"Big.ifc\"\r\n\r\n" +
        file + "\r\n" + delimiter + "--\r\n";
    std::vector<HeaderField> headers = Bearer();
    headers.push_back({"Content-Type", "multipart/form-data; boundary=" + kBoundary});
    TlsTestClient::Options options = ClientOptions();
    // The time-out applies to each I/O step on its own, scaled, so 120 s has to cover the longest
    // single write of this body.
    options.timeout = 120s;
    WireResponse response;
    const auto ec =
        Fetch(server_.Port(), options, "POST", kProject + "/Models", headers, body, response);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(response.status, 201) << response.body;
    EXPECT_EQ(At(response.body, "/Name"), "Big.ifc");

    const auto log = server_.Requests();
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(log[0].parts.size(), 1u);
    EXPECT_EQ(log[0].parts[0].body.size(), file.size());
    // The comparison uses EXPECT_TRUE so that a mismatch does not print two 64 MiB strings.
    EXPECT_TRUE(log[0].parts[0].body == file);
}

class TightTransport : public NetTest {
protected:
    // The server drops connections silent for 1 s and rejects bodies over 1024 bytes.
    static CloudServerOptions Tight() {
        CloudServerOptions options;
        options.ioTimeout = 1s;
        options.bodyLimit = 1024;
        return options;
    }
    TightTransport() : NetTest(Tight()) {}
};

TEST_F(TightTransport, IdleConnectionsAndOversizedBodiesAreCutOff) {
    TlsTestClient idle(server_.Port(), ClientOptions());
    ASSERT_FALSE(idle.Connect());
    WireResponse response;
    const auto started = std::chrono::steady_clock::now();
    const auto ec = idle.Read(response);  // nothing sent: the server gives up first
    EXPECT_TRUE(ec);
    // The client's own expiry would end the read with beast's timeout error, so any other error
    // shows that the server closed the connection first.
    EXPECT_NE(ec, boost::beast::error::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, vhost::testing::Scaled(5s));

    // 2048 bytes exceed the 1024-byte limit and get 413. 512 bytes reach the page, which answers
    // 405, as a POST to /pages/form does.
    EXPECT_EQ(Send("POST", "/pages/upload", {}, std::string(2048, 'x')).status, 413);
    EXPECT_EQ(Send("POST", "/pages/upload", {}, std::string(512, 'x')).status, 405);
    EXPECT_EQ(server_.RequestCount(), 1u);  // the oversized request never completed
}

class ShortStepTransport : public NetTest {
protected:
    static CloudServerOptions ShortSteps() {
        CloudServerOptions options;
        options.ioTimeout = 2000ms;
        return options;
    }
    ShortStepTransport() : NetTest(ShortSteps()) {}
};

TEST_F(ShortStepTransport, ASlowReaderOfALargeAnswerGetsItWhole) {
    // The I/O time-out bounds each step of a write, not the answer: a client that takes an
    // answer of 12 MiB with a pause of a quarter of the time-out after each MiB gets it whole.
    // The sockets hold some 5 MiB (the reader's buffer fixed at 1 MiB), so the server is still
    // writing after seven pauses, well over the time-out in all. The answer is made whole in
    // memory before it is written, as the service's large answers are.
    constexpr std::size_t kSize = 12u << 20;
    // The server answers GET /files/large.txt with status 200 and kSize bytes of 'r'.
    server_.Misbehave({"GET", "/files/large.txt"},
                      Misbehaviour::WithStatus(200, std::string(kSize, 'r'), "text/plain"));
    TlsTestClient::Options options = ClientOptions();
    // Read and ReadSlowly hand bodyLimit to the response parser, which rejects larger bodies, so
    // the limit is raised to exactly the answer's size.
    options.bodyLimit = kSize;
    // A non-zero receiveBuffer makes Connect open the socket and set this option before
    // connecting.
    options.receiveBuffer = 1 << 20;
    TlsTestClient client(server_.Port(), options);
    ASSERT_FALSE(client.Connect());
    ASSERT_FALSE(client.Write(client.Build("GET", "/files/large.txt", {}, {})));
    WireResponse response;
    // 500 ms is a quarter of the 2000 ms time-out. Twelve pauses add up to about 6 s before
    // scaling, three times the time-out.
    const auto ec = client.ReadSlowly(response, 1 << 20, 500ms);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body == std::string(kSize, 'r'));
}

TEST(CloudServerTimeouts, TheIoTimeoutIsScaledByTheTestTimeScale) {
    // A server made while VESSIK_TEST_TIME_SCALE is ten times what it is for this run keeps an
    // idle new connection ten times as long: a request sent after three times the unscaled
    // time-out is still answered.
    const double scale = vhost::testing::TimeScale() * 10;
    const char* old = std::getenv("VESSIK_TEST_TIME_SCALE");
    // The old value is copied because setenv may overwrite the text getenv returned.
    const std::string kept = old != nullptr ? old : "";
    setenv("VESSIK_TEST_TIME_SCALE", std::to_string(scale).c_str(), 1);
    CloudServerOptions options;
    options.ioTimeout = 100ms;
    CloudServer server(options);
    // The variable is restored right after the server is built, so Scaled below still uses this
    // run's scale. With a scale of 1, the server keeps idle connections for 1000 ms and the client
    // sleeps 300 ms.
    if (old != nullptr) {
        setenv("VESSIK_TEST_TIME_SCALE", kept.c_str(), 1);
    } else {
        unsetenv("VESSIK_TEST_TIME_SCALE");
    }
    server.Start();
    TlsTestClient::Options clientOptions;
    clientOptions.caPem = server.Ca().CaCertificatePem();
    TlsTestClient client(server.Port(), clientOptions);
    ASSERT_FALSE(client.Connect());
    std::this_thread::sleep_for(vhost::testing::Scaled(300ms));
    WireResponse response;
    const auto ec = client.Exchange("GET", "/pages/idle", {}, {}, response);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(response.status, 200);
}

TEST(CloudServerLog, ABoundedLogKeepsTheNewestRequests) {
    CloudServerOptions bounded;
    // With room for two entries, the third request pushes out the first.
    bounded.logLimit = 2;
    CloudServer server(bounded);
    server.Start();
    TlsTestClient::Options options;
    options.caPem = server.Ca().CaCertificatePem();
    for (const char* page : {"/pages/1", "/pages/2", "/pages/3"}) {
        WireResponse response;
        ASSERT_FALSE(Fetch(server.Port(), options, "GET", page, {}, {}, response));
    }
    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].target, "/pages/2");
    EXPECT_EQ(log[1].target, "/pages/3");
}

TEST(CloudServerLife, RestartsOnANewPortKeepingDataAndTokens) {
    CloudServer server;
    // The port is 0 until Start, because the server binds only then.
    EXPECT_EQ(server.Port(), 0);
    server.Start();
    const std::uint16_t first = server.Port();
    EXPECT_NE(first, 0);
    EXPECT_EQ(server.BaseUrl(), "https://127.0.0.1:" + std::to_string(first));
    const std::string token = server.MintAccessToken();
    EXPECT_EQ(
        server
            .Call("POST", kProject + "/Issues",
                  {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
                  R"({"Title":"kept"})")
            .status,
        201);
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    server.Start();
    TlsTestClient::Options options;
    // The CA is read again after the restart.
    options.caPem = server.Ca().CaCertificatePem();
    WireResponse response;
    // The token minted before Stop is still accepted, and the issue created before it is still
    // found by its term.
    ASSERT_FALSE(Fetch(server.Port(), options, "GET", kProject + "/Issues?filters.term=kept",
                       {{"Authorization", "Bearer " + token}}, {}, response));
    EXPECT_EQ(At(response.body, "/0/Title"), "kept");
    server.Stop();
}

}  // namespace
}  // namespace vessik::cloud::testing
