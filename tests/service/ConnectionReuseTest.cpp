// Kept-alive connections of both HTTP clients, and the streamed multipart upload, against the
// stand-in cloud: which requests share a connection (the cloud's connection ids), what happens
// when the server has closed a kept one, two threads on one client, and an upload's bytes and
// peak memory.

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudFixture.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/HttpsRequest.hpp"
#include "Https/TlsContext.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "ScriptedTlsServer.hpp"

namespace {

using mirlec::httpclient::SimpleClient;
using mirlec::services::ConfigService;
using mirlec::services::PellaroClient;
using mirlec::services::authentication::PellaroAuthenticator;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace Method = HTTP::MessageHeader::Method;

// One of the two clients (both on the add-on's own exchange, each with its own pool), seen the
// same way: a GET and a POST answering a status (-1 for a
// failed exchange), the idle bound, and its TLS set-up (each client has its own).
struct Client {
    const char* name;
    std::function<int(const std::string& url, const std::string& target)> get;
    std::function<int(const std::string& url, const std::string& target)> post;
    std::function<void(std::chrono::milliseconds)> setIdleBound;
    std::function<void()> forgetTlsSessions;
    std::function<std::shared_ptr<boost::asio::ssl::context>(const std::string& extraCa)> context;
    std::function<std::string(const std::string& extraCa, const std::string& host,
                              const std::string& port)>
        sessionOrigin;
    std::function<void(SSL*, const std::string*)> resumeSessions;
};

std::vector<Client> BothClients(SimpleClient& simple, const std::string& hostPort) {
    const auto status = [](const auto& call) {
        try {
            return static_cast<int>(call().status);
        } catch (const mirlec::network::HttpsException&) {
            return -1;
        }
    };
    return {
        {"service client",
         [&simple, status](const std::string& url, const std::string&) {
             return status(
                 [&] { return simple.Request(GS::UniString(url, CC_UTF8), Method::Get); });
         },
         [&simple, status](const std::string& url, const std::string&) {
             return status([&] {
                 return simple.Send(GS::UniString(url, CC_UTF8), "{}", 2, "application/json",
                                    Method::Post);
             });
         },
         [&simple](std::chrono::milliseconds bound) { simple.SetIdleBound(bound); },
         mirlec::network::ForgetTlsSessions, mirlec::network::SharedTlsContext,
         mirlec::network::SessionOrigin, mirlec::network::ResumeSessions},
        {"https client",
         [hostPort](const std::string&, const std::string& target) {
             return HttpsRequest(hostPort, target, "443", 11).Get().status;
         },
         [hostPort](const std::string&, const std::string& target) {
             return HttpsRequest(hostPort, target, "443", 11).Post("{}").status;
         },
         [](std::chrono::milliseconds bound) { SetHttpsIdleBound(bound); },
         mirlec::network::ForgetTlsSessions, mirlec::network::SharedTlsContext,
         mirlec::network::SessionOrigin, mirlec::network::ResumeSessions},
    };
}

std::set<std::uint64_t> ConnectionIds(const std::vector<vessik::cloud::LoggedRequest>& requests) {
    std::set<std::uint64_t> ids;
    for (const auto& request : requests) ids.insert(request.connectionId);
    return ids;
}

class ConnectionReuseTest : public vessik::servicetest::CloudTest {
protected:
    void TearDown() override {
        simple.SetIdleBound(mirlec::network::DefaultIdleBound);
        SetHttpsIdleBound(mirlec::network::DefaultIdleBound);
        CloudTest::TearDown();
    }
    std::vector<Client> Clients() { return BothClients(simple, cloud->HostPort()); }

    SimpleClient simple;
    const std::string target = "/v3/hubs";
};

TEST_F(ConnectionReuseTest, LaterRequestsToTheSameServerGoOverTheKeptConnection) {
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        cloud->ClearRequests();
        EXPECT_EQ(client.get(Url(target), target), 401);
        EXPECT_EQ(client.post(Url(target), target), 401);
        EXPECT_EQ(client.get(Url(target), target), 401);
        const auto requests = cloud->Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(ConnectionIds(requests).size(), 1u);
    }
}

TEST_F(ConnectionReuseTest, NoConnectionOutlivesItsRequestWithAZeroIdleBound) {
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        client.setIdleBound(std::chrono::milliseconds(0));
        cloud->ClearRequests();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(client.get(Url(target), target), 401);
        EXPECT_EQ(ConnectionIds(cloud->Requests()).size(), 3u);
    }
}

TEST_F(ConnectionReuseTest, AConnectionTheServerClosedWhileIdleIsReplacedBeforeSending) {
    // The POST is not safe to send twice: it goes out once, over a new connection.
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        cloud->ClearRequests();
        EXPECT_EQ(client.get(Url(target), target), 401);
        cloud->CloseIdleConnections();
        EXPECT_EQ(client.post(Url(target), target), 401);
        EXPECT_EQ(client.get(Url(target), target), 401);
        const auto requests = cloud->Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_NE(requests[0].connectionId, requests[1].connectionId);
        EXPECT_EQ(requests[1].connectionId, requests[2].connectionId);
    }
}

TEST_F(ConnectionReuseTest, ANewConnectionResumesTheTlsSessionOfItsOriginAndOfNoOther) {
    // No connection is kept, so every request shakes hands anew. The second handshake with an
    // origin resumes the first one's session; the same server under another name is another
    // origin and is never offered it (it would take it: same server, same ticket keys).
    const std::string other = "localhost:" + std::to_string(cloud->Port());
    const std::vector<Client> ours = Clients();
    const std::vector<Client> others = BothClients(simple, other);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].name);
        ours[i].setIdleBound(std::chrono::milliseconds(0));
        ours[i].forgetTlsSessions();
        cloud->ClearRequests();
        EXPECT_EQ(ours[i].get(Url(target), target), 401);
        EXPECT_EQ(others[i].get("https://" + other + target, target), 401);
        EXPECT_EQ(ours[i].post(Url(target), target), 401);
        EXPECT_EQ(others[i].get("https://" + other + target, target), 401);
        const auto requests = cloud->Requests();
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(ConnectionIds(requests).size(), 4u);
        EXPECT_FALSE(requests[0].tlsSessionOffered);
        EXPECT_FALSE(requests[1].tlsSessionOffered);
        EXPECT_TRUE(requests[2].tlsResumed);
        EXPECT_TRUE(requests[3].tlsResumed);
    }
}

TEST_F(ConnectionReuseTest, AKeptSessionIsOfferedToOneConnectionOnly) {
    // OpenSSL changes the session a connection holds while that connection reads, so two
    // connections shaking hands at once must never be handed the same one.
    const std::string hostPort = cloud->HostPort();
    const std::string host = hostPort.substr(0, hostPort.rfind(':'));
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        const std::string origin =
            client.sessionOrigin(caFile.string(), host, std::to_string(cloud->Port()));
        const auto context = client.context(caFile.string());
        client.setIdleBound(std::chrono::milliseconds(0));
        client.forgetTlsSessions();
        EXPECT_EQ(client.get(Url(target), target), 401);  // its session is kept
        SSL* first = SSL_new(context->native_handle());
        SSL* second = SSL_new(context->native_handle());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        client.resumeSessions(first, &origin);
        client.resumeSessions(second, &origin);
        EXPECT_NE(SSL_get_session(first), nullptr);
        EXPECT_EQ(SSL_get_session(second), nullptr);
        SSL_free(first);
        SSL_free(second);
    }
}

TEST_F(ConnectionReuseTest, ARequestLostAfterItWasSentIsNotSentAgain) {
    // The server read the request and dropped the kept connection: the request may have had its
    // effect, so the failure reaches the caller and nothing is resent.
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        cloud->ClearRequests();
        EXPECT_EQ(client.get(Url(target), target), 401);
        cloud->Misbehave(RouteMatch{"POST", target}, Misbehaviour::Drop());
        EXPECT_EQ(client.post(Url(target), target), -1);
        EXPECT_EQ(cloud->RequestCount(), 2u);
        EXPECT_EQ(client.get(Url(target), target), 401);  // and the next one reconnects
    }
}

TEST_F(ConnectionReuseTest, OnlyARequestSafeToRepeatIsSentAgainWhenItsWriteFailsOnAKeptConnection) {
    // The server takes the second request's head on the kept connection and resets it while
    // the body is still being written (a small receive buffer, a body four times the largest send
    // buffer). GET and PUT go out once more on a new connection and get its answer; POST may
    // have had its effect: the failure reaches the caller.
    using vessik::servicetest::ScriptedTlsServer;
    std::size_t sendBuffer = 4 * 1024 * 1024;  // the kernel's largest, tcp_wmem's third figure
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> sendBuffer >> sendBuffer >> sendBuffer;
    const std::string block(1024 * 1024, 'b');
    const std::vector<SimpleClient::BodyPiece> body(4 * sendBuffer / block.size(),
                                                    {block.data(), block.size()});
    struct Row {
        Method::Id method;
        const char* name;
        bool sentAgain;
    };
    const Row rows[] = {
        {Method::Get, "GET", true}, {Method::Put, "PUT", true}, {Method::Post, "POST", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::mutex mutex;
        std::vector<std::pair<int, std::string>> seen;  // (connection, request line)
        ScriptedTlsServer server(
            cloud->Ca().Leaf(vessik::cloud::LeafKind::Good),
            [&](ScriptedTlsServer::Connection& connection) {
                const auto take = [&] {
                    const std::string head = connection.ReadHead();
                    std::lock_guard lock(mutex);
                    seen.emplace_back(connection.Index(), vessik::servicetest::RequestLine(head));
                    return head;
                };
                if (connection.Index() == 0) {
                    connection.DropBody(vessik::servicetest::DeclaredLength(take()));
                    connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nkept");
                    take();
                    connection.Reset();
                    return;
                }
                connection.DropBody(vessik::servicetest::DeclaredLength(take()));
                connection.Write(
                    "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\n\r\nnew");
            },
            64 * 1024);
        const std::string url = "https://127.0.0.1:" + std::to_string(server.Port());
        SimpleClient client;
        EXPECT_EQ(client.Request(GS::UniString(url + "/first", CC_UTF8), Method::Get).body, "kept");
        std::string outcome;
        try {
            outcome = client
                          .SendPieces(GS::UniString(url + "/second", CC_UTF8), body,
                                      "application/octet-stream", row.method)
                          .body.ToUtf8();
        } catch (const mirlec::network::HttpsException&) {
            outcome = "failed";
        }
        EXPECT_EQ(outcome, row.sentAgain ? "new" : "failed");
        const std::string second = std::string(row.name) + " /second HTTP/1.1";
        std::vector<std::pair<int, std::string>> expected{{0, "GET /first HTTP/1.1"}, {0, second}};
        if (row.sentAgain) expected.emplace_back(1, second);
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(ConnectionReuseTest, TwoThreadsOnOneClientNeverShareAConnectionAtOnce) {
    // Interleaved requests on one connection would garble requests or answers; each thread's
    // exchanges must all come back whole, over at most one connection per thread.
    for (const Client& client : Clients()) {
        SCOPED_TRACE(client.name);
        cloud->ClearRequests();
        constexpr int perThread = 15;
        std::atomic<int> wrong{0};
        const auto work = [&] {
            for (int i = 0; i < perThread; ++i) {
                const int status =
                    i % 3 == 0 ? client.post(Url(target), target) : client.get(Url(target), target);
                if (status != 401) ++wrong;
            }
        };
        std::thread first(work);
        std::thread second(work);
        first.join();
        second.join();
        EXPECT_EQ(wrong.load(), 0);
        const auto requests = cloud->Requests();
        EXPECT_EQ(requests.size(), 2u * perThread);
        EXPECT_LE(ConnectionIds(requests).size(), 2u);
    }
}

class StreamedUploadTest : public vessik::servicetest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        ConfigService::ResetForTesting();
        token = cloud->MintAccessToken();
        PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(
            GS::UniString(token, CC_UTF8));
    }
    void TearDown() override {
        PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(GS::UniString());
        ConfigService::ResetForTesting();
        CloudTest::TearDown();
    }
    std::string token;
};

TEST_F(StreamedUploadTest, ABodyTakenSlowlyIsWrittenBlockByBlockEachWithinTheReadTimeout) {
    // The server takes the body steadily, 8 MiB a second: a 256 KiB block (or, once the
    // kernel's buffers are full, the part of the send buffer whose room wakes the writer) takes
    // a fraction of the read time-out, the whole upload twice the time-out more than the buffers
    // hold. The body is one piece of memory sent over and over.
    using vessik::servicetest::ScriptedTlsServer;
    const auto timeout = vhost::testing::Scaled(std::chrono::milliseconds(1000));
    setenv("VESSIK_READ_TIMEOUT_MS", std::to_string(timeout.count()).c_str(), 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    constexpr std::size_t piece = 64 * 1024;
    constexpr std::chrono::milliseconds pause(8);
    constexpr int receiveBuffer = 256 * 1024;
    std::size_t sendBuffer = 4 * 1024 * 1024;  // the kernel's largest, tcp_wmem's third figure
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> sendBuffer >> sendBuffer >> sendBuffer;
    const std::size_t perMillisecond = piece / static_cast<std::size_t>(pause.count());
    const std::size_t length = sendBuffer + 2 * receiveBuffer +
                               2 * perMillisecond * static_cast<std::size_t>(timeout.count());
    const std::string block(1024 * 1024, 'u');
    std::vector<SimpleClient::BodyPiece> body(length / block.size(), {block.data(), block.size()});
    ScriptedTlsServer server(
        cloud->Ca().Leaf(vessik::cloud::LeafKind::Good),
        [&](ScriptedTlsServer::Connection& connection) {
            const std::size_t declared = vessik::servicetest::DeclaredLength(connection.ReadHead());
            connection.DropBody(declared, piece, pause);
            const std::string text = std::to_string(declared);
            connection.Write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                             std::to_string(text.size()) + "\r\n\r\n" + text);
        },
        receiveBuffer);
    SimpleClient client;
    const auto start = std::chrono::steady_clock::now();
    std::string answer;
    try {
        answer =
            client
                .SendPieces(
                    GS::UniString("https://127.0.0.1:" + std::to_string(server.Port()) + "/upload",
                                  CC_UTF8),
                    body, "application/octet-stream", Method::Post)
                .body.ToUtf8();
    } catch (const mirlec::network::HttpsException& e) {
        answer = e.GetMessage().ToUtf8();
    }
    EXPECT_EQ(answer, std::to_string(body.size() * block.size()));
    EXPECT_GT(std::chrono::steady_clock::now() - start, 2 * timeout);
}

TEST_F(StreamedUploadTest, ALargeFileGoesOutByteForByte) {
    // Larger than one write block and not a multiple of it.
    std::string bytes(3 * 1024 * 1024 + 12345, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
    GSHandle file = nullptr;
    BMPtrToHandle(bytes.data(), &file, static_cast<GSSize>(bytes.size()));
    PellaroClient client;
    EXPECT_TRUE(client.CreateModel("hub-north", 101, "big.ifc", file, nullptr).has_value());
    BMKillHandle(&file);

    const auto logged = OnlyRequest();
    const std::string delimiter = "-------------------------------28947758029299";
    const std::string head = delimiter +
                             "\r\nContent-Type: application/ifc\r\n"
                             "Content-Disposition: form-data; name=\"big.ifc\"; "
                             "filename=\"big.ifc\"\r\n\r\n";
    const std::string tail = "\r\n" + delimiter + "--\r\n";
    ASSERT_EQ(logged.body.size(), head.size() + bytes.size() + tail.size());
    EXPECT_EQ(logged.body.substr(0, head.size()), head);
    EXPECT_TRUE(logged.body.substr(head.size(), bytes.size()) == bytes);
    EXPECT_EQ(logged.body.substr(head.size() + bytes.size()), tail);
    ASSERT_EQ(logged.parts.size(), 1u);
    EXPECT_EQ(logged.parts[0].body.size(), bytes.size());
}

}  // namespace
