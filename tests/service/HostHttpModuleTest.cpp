/*
 * Drives HTTP::Client::ClientConnection against the test cloud provided by CloudTest and against
 * single-connection servers, checking what goes out on the wire and what comes back. Exchange is
 * the path most tests take: it opens a connection with the fixture's timeouts and, unless told
 * otherwise, the test CA file, sends one request with the given fields and optional body, reads
 * the whole answer and closes. Requests are checked through the cloud's request log or byte for
 * byte through RawTlsCapture, and failures through the exception class the connection throws. The
 * last test uses HeldTailServer and /proc to send the end of a long body only once the reader
 * sleeps.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CloudFixture.hpp"
#include "HTTP/Client/ClientConnection.hpp"
#include "HTTP/Client/detail/ConnectionSettings.hpp"
#include "HeldTailServer.hpp"
#include "LoopbackListeners.hpp"
#include "RawTlsCapture.hpp"

namespace {

using namespace HTTP::Client;
using namespace std::chrono_literals;
namespace MH = HTTP::MessageHeader;
using vessik::cloud::LeafKind;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;

// What Exchange returns: the status code, the body read as UTF-8 text, and the header fields as
// the response's collection lists them.
struct Answer {
    Int32 status = 0;
    std::string body;
    GS::Array<MH::HeaderField> fields;
};

class HostHttpModuleTest : public vessik::servicetest::CloudTest {
protected:
    // Three 30-second bounds passed through Scaled; tests lower timeouts.read or
    // timeouts.handshake to make a failure come quickly, and each test starts with a fresh
    // fixture, so such changes do not carry over.
    Timeouts timeouts{vhost::testing::Scaled(std::chrono::seconds(30)),
                      vhost::testing::Scaled(std::chrono::seconds(30)),
                      vhost::testing::Scaled(std::chrono::seconds(30))};
    std::string caPath;

    // Runs one request on a new connection; a body pointer of nullptr sends none, redirects of 0
    // keeps the connection's own limit, and trustTestCa false leaves out the test CA so its leaves
    // are refused.
    Answer Exchange(MH::Method::Id method, const std::string& url,
                    const std::vector<std::pair<std::string, std::string>>& fields = {},
                    const std::string* body = nullptr, Int32 redirects = 0,
                    bool trustTestCa = true) {
        const IO::URI::URI uri{GS::UniString(url, CC_UTF8)};
        ClientConnection connection(uri);
        detail::SetTimeouts(connection, timeouts);
        if (trustTestCa) detail::SetExtraCertificateAuthorityFile(connection, caFile.string());
        // With 0 the default stays, and RedirectsAreFollowedOnlyWhereAsked shows that the default
        // follows no redirect.
        if (redirects > 0) connection.SetMaximumRedirection(redirects);
        Request request(method, uri, MH::HTTPVersion::Version11);
        for (const auto& [name, value] : fields)
            request.GetRequestHeaderFieldCollection().Add(name, value);
        connection.Connect();
        // The sized Send must carry the body unchanged, NUL and CR LF included, and add its
        // Content-Length.
        if (body != nullptr) {
            connection.Send(request, body->data(), static_cast<GSSize>(body->size()));
        } else {
            connection.Send(request);
        }
        Response response;
        Answer answer;
        // BeginReceive fills the status and fields into response and hands back the body's stream,
        // which is read to its end before FinishReceive.
        answer.body = connection.BeginReceive(response).ReadUniStringAsUTF8().ToUtf8();
        answer.status = response.GetStatusCode();
        response.GetResponseHeaderFieldCollection().GetHeaderFields(answer.fields);
        connection.FinishReceive();
        connection.Close(body != nullptr);
        return answer;
    }
};

TEST_F(HostHttpModuleTest, EveryMethodGoesOutWithItsFieldsInTheOrderAdded) {
    const std::string binary("a\0b\r\nc", 6);
    // Walks method ids 0 through 15; Head, Get and Connect go without a body, all others with the
    // six-byte body holding NUL and CR LF.
    for (Int32 id = 0; id <= 15; ++id) {
        const auto method = static_cast<MH::Method::Id>(id);
        SCOPED_TRACE(MH::Method::ToString(method));
        cloud->ClearRequests();
        const bool withBody = method != MH::Method::Head && method != MH::Method::Get &&
                              method != MH::Method::Connect;
        Exchange(method, Url("/probe/x?q=a%20b"),
                 {{"X-B", "1"}, {"x-a", "2"}, {"X-B", "3"}, {"Authorization", "Bearer t"}},
                 withBody ? &binary : nullptr);
        const auto logged = OnlyRequest();
        EXPECT_EQ(logged.method, MH::Method::ToString(method));
        EXPECT_EQ(logged.target, "/probe/x?q=a%20b");
        // Host comes first, written by the connection, then the added fields in their order with
        // repeats and letter case kept, and Content-Length last only when a body was sent.
        std::vector<std::string> expected{"Host", "X-B", "x-a", "X-B", "Authorization"};
        if (withBody) expected.push_back("Content-Length");
        EXPECT_EQ(vessik::servicetest::FieldNames(logged), expected);
        EXPECT_EQ(logged.Header("Host").value_or(""), cloud->HostPort());
        // The second X-B keeps its own value 3 instead of being merged with the first.
        EXPECT_EQ(logged.headers[3].value, "3");
        EXPECT_EQ(std::string(logged.body), withBody ? binary : "");
    }
}

// RawTlsCapture records the raw bytes, so the whole head is checked: the target keeps %2F encoded,
// and no field appears beyond Host, the added ones and Content-Length.
TEST_F(HostHttpModuleTest, TheRequestHeadIsExactlyWhatWasAdded) {
    vessik::servicetest::RawTlsCapture capture(cloud->Ca().Leaf(LeafKind::Good));
    const std::string body("x\0y", 3);
    const Answer answer = Exchange(
        MH::Method::Propfind, "https://127.0.0.1:" + std::to_string(capture.Port()) + "/a%2Fb?c=d",
        {{"X-B", "1"}, {"x-a", "2"}, {"X-B", "3"}}, &body);
    EXPECT_EQ(answer.status, 204);
    EXPECT_EQ(capture.Take(),
              "PROPFIND /a%2Fb?c=d HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(capture.Port()) +
                  "\r\n"
                  "X-B: 1\r\nx-a: 2\r\nX-B: 3\r\n"
                  "Content-Length: 3\r\n\r\n" +
                  body);
}

TEST_F(HostHttpModuleTest, TheFramingFieldsAreTheConnectionsOwn) {
    // Host, Content-Length and Transfer-Encoding are written by the connection, once.
    MH::RequestHeaderFieldCollection fields;
    for (const char* name : {"Host", "host", "Content-Length", "CONTENT-LENGTH",
                             "Transfer-Encoding", "transfer-encoding"}) {
        SCOPED_TRACE(name);
        // A framing name in any letter case throws and leaves the collection empty, while names
        // that only contain one, such as X-Host, are accepted.
        EXPECT_THROW(fields.Add(name, "1"), GS::IllegalArgumentException);
    }
    EXPECT_EQ(fields.GetSize(), 0u);
    fields.Add("Content-Type", "text/plain");
    fields.Add("X-Host", "1");
    EXPECT_EQ(fields.GetSize(), 2u);

    const std::string body = "abc";
    Exchange(MH::Method::Post, Url("/probe"), {{"Content-Type", "text/plain"}}, &body);
    std::vector<std::string> framing;
    // Even with a caller's Content-Type, Host and Content-Length must each appear exactly once.
    for (const auto& field : OnlyRequest().headers) {
        if (field.name == "Host" || field.name == "Content-Length") framing.push_back(field.name);
    }
    EXPECT_EQ(framing, (std::vector<std::string>{"Host", "Content-Length"}));
}

// Without a body pointer Exchange uses the plain Send, yet POST and PUT must still state
// Content-Length 0; "none" marks a missing field.
TEST_F(HostHttpModuleTest, PostAndPutWithoutBodyCarryAZeroLength) {
    for (const auto method : {MH::Method::Post, MH::Method::Put}) {
        cloud->ClearRequests();
        Exchange(method, Url("/probe"));
        EXPECT_EQ(OnlyRequest().Header("Content-Length").value_or("none"), "0");
    }
}

TEST_F(HostHttpModuleTest, RedirectsAreFollowedOnlyWhereAsked) {
    struct Row {
        Int32 allowed;
        int hops;
        Int32 expectedStatus;
        std::size_t expectedRequests;
    };
    // The last hop lands on the service itself, which refuses a request without a token.
    const Row rows[] = {{0, 1, 302, 1}, {1, 2, 302, 2}, {20, 2, 401, 3}, {20, 20, 401, 21}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.allowed);
        cloud->ClearRequests();
        cloud->ClearMisbehaviours();
        cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Redirect(row.hops));
        const Answer answer = Exchange(MH::Method::Get, Url("/v3/hubs"), {}, nullptr, row.allowed);
        EXPECT_EQ(answer.status, row.expectedStatus);
        EXPECT_EQ(cloud->RequestCount(), row.expectedRequests);
    }
}

TEST_F(HostHttpModuleTest, ARedirectToAnotherOriginDropsCredentials) {
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Redirect(1, "/v3/hubs", 307));
    // The server hands out 127.0.0.1 addresses; asking through "localhost" makes the hop
    // cross origins.
    const std::string url = "https://localhost:" + std::to_string(cloud->Port()) + "/v3/hubs";
    Exchange(MH::Method::Get, url, {{"Authorization", "Bearer secret"}, {"X-Keep", "1"}}, nullptr,
             5);
    const auto requests = cloud->Requests();
    ASSERT_GE(requests.size(), 2u);
    // Authorization goes out on the first request only, while X-Keep, which carries no
    // credentials, follows the redirect.
    EXPECT_TRUE(requests.front().Header("Authorization").has_value());
    EXPECT_FALSE(requests.back().Header("Authorization").has_value());
    EXPECT_TRUE(requests.back().Header("X-Keep").has_value());
}

// An error status comes back as an ordinary answer with its body, not as an exception.
TEST_F(HostHttpModuleTest, AnswersOfAnyStatusComeBackWithBodyAndFields) {
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"},
                     Misbehaviour::WithStatus(500, "{\"Message\":\"boom\"}"));
    const Answer failed = Exchange(MH::Method::Get, Url("/v3/hubs"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "{\"Message\":\"boom\"}");

    // The same route answered with chunked framing; its 401 body must still come back joined.
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Chunked(5));
    const Answer chunked = Exchange(MH::Method::Get, Url("/v3/hubs"));
    EXPECT_EQ(chunked.status, 401);  // no token: the service refuses, in pieces
    EXPECT_FALSE(chunked.body.empty());

    // A body of many TLS records comes back byte for byte, framed by its length or in chunks
    // that straddle the records.
    std::string bytes(300 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
    const std::string path = "/files/test/large.bin";
    cloud->PutFile(path, "application/octet-stream", bytes);
    for (const bool inChunks : {false, true}) {
        SCOPED_TRACE(inChunks ? "in chunks" : "with a length");
        // The second pass has the cloud send the same file chunked, so chunk boundaries fall
        // inside TLS records.
        if (inChunks) cloud->Misbehave(RouteMatch{"GET", path}, Misbehaviour::Chunked(7000));
        const Answer large = Exchange(MH::Method::Get, Url(path));
        EXPECT_EQ(large.status, 200);
        EXPECT_EQ(large.body.size(), bytes.size());
        EXPECT_TRUE(large.body == bytes);
    }
}

TEST_F(HostHttpModuleTest, BodiesOfEverySizeArriveWholeOverOneKeptConnection) {
    // A long body wakes the reader once per block; towards its end, and for the next answer on
    // the connection, any byte must wake it again, or the reader would wait for bytes that never
    // come. Sizes on either side of the block, of its steps and of the TLS layer's share.
    constexpr std::size_t kib = 1024;
    // Among the sizes are 0 and 1, sizes just below, at and above 144 KiB and 208 KiB, and a last
    // 5 bytes read right after a megabyte on the same connection.
    const std::size_t sizes[] = {0,
                                 1,
                                 16 * kib - 1,
                                 64 * kib,
                                 128 * kib + 1,
                                 144 * kib - 1,
                                 144 * kib,
                                 144 * kib + 1,
                                 160 * kib + 5,
                                 192 * kib,
                                 208 * kib - 1,
                                 208 * kib,
                                 300 * kib + 3,
                                 1024 * kib + 7,
                                 5};
    const IO::URI::URI origin{GS::UniString(Url("/"), CC_UTF8)};
    // One connection, connected once, carries every request, so each answer must be read to its
    // exact end or the next head would be read from the middle of a body.
    ClientConnection connection(origin);
    detail::SetTimeouts(connection, timeouts);
    detail::SetExtraCertificateAuthorityFile(connection, caFile.string());
    connection.Connect();
    cloud->ClearRequests();
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i + size) * 7919 % 251);
        const std::string path = "/files/test/" + std::to_string(size) + ".bin";
        cloud->PutFile(path, "application/octet-stream", bytes);
        const IO::URI::URI uri{GS::UniString(Url(path), CC_UTF8)};
        connection.Send(Request(MH::Method::Get, uri, MH::HTTPVersion::Version11));
        Response response;
        const std::string body = connection.BeginReceive(response).ReadUniStringAsUTF8().ToUtf8();
        connection.FinishReceive();
        EXPECT_EQ(response.GetStatusCode(), 200);
        EXPECT_EQ(body.size(), size);
        EXPECT_TRUE(body == bytes);
    }
    const auto requests = cloud->Requests();
    // One logged request per size, all with the first one's connection id, shows the connection
    // was kept and never reopened.
    ASSERT_EQ(requests.size(), std::size(sizes));
    for (const auto& request : requests)
        EXPECT_EQ(request.connectionId, requests.front().connectionId);
    connection.Close(false);

    // A long answer the server cuts short fails at once as a broken connection, not at the
    // read time-out.
    vessik::servicetest::RawTlsCapture cut(
        cloud->Ca().Leaf(LeafKind::Good),
        "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n" + std::string(600 * kib, 'x'));
    EXPECT_THROW(Exchange(MH::Method::Get, "https://127.0.0.1:" + std::to_string(cut.Port()) + "/"),
                 ConnectionException);
}

TEST_F(HostHttpModuleTest, RefusedCertificatesRaiseSecurityExceptions) {
    // The cloud serves each refused leaf in turn, and each handshake must fail with
    // SecurityException.
    for (const LeafKind kind : {LeafKind::SelfSigned, LeafKind::Expired, LeafKind::WrongName}) {
        SCOPED_TRACE(std::string(vessik::cloud::ToString(kind)));
        cloud->SetLeaf(kind);
        EXPECT_THROW(Exchange(MH::Method::Get, Url("/v3/hubs")), SecurityException);
    }
    cloud->SetLeaf(LeafKind::Good);
    // The test CA is not in the system store.
    EXPECT_THROW(Exchange(MH::Method::Get, Url("/v3/hubs"), {}, nullptr, 0, false),
                 SecurityException);
    // Both names the good leaf carries are accepted.
    const std::string port = std::to_string(cloud->Port());
    // A 401 shows the handshake passed and the service itself refused the request without a token.
    EXPECT_EQ(Exchange(MH::Method::Get, "https://localhost:" + port + "/v3/hubs").status, 401);
    EXPECT_EQ(Exchange(MH::Method::Get, "https://127.0.0.1:" + port + "/v3/hubs").status, 401);
}

TEST_F(HostHttpModuleTest, TransportFailuresRaiseHostExceptions) {
    // A stalled answer ends at the read time-out.
    timeouts.read = std::chrono::milliseconds(300);
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Stall());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Exchange(MH::Method::Get, Url("/v3/hubs")), TimeoutException);
    // The bound is far above the 300 ms time-out, so it only catches a wait that ignored the read
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              vhost::testing::Scaled(std::chrono::seconds(10)));
    // Lets the stalled answer on the cloud's side finish before the next misbehaviour is set.
    cloud->ReleaseStalls();

    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::Drop());
    EXPECT_THROW(Exchange(MH::Method::Get, Url("/v3/hubs")), ConnectionException);

    // A listener that accepts and never speaks TLS: the handshake times out.
    boost::asio::io_context ioc;
    // The acceptor listens but never accepts; the TCP connection still completes, so only the TLS
    // handshake waits and hits its 300 ms time-out.
    boost::asio::ip::tcp::acceptor silent(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const std::string silentPort = std::to_string(silent.local_endpoint().port());
    timeouts.handshake = std::chrono::milliseconds(300);
    EXPECT_THROW(Exchange(MH::Method::Get, "https://127.0.0.1:" + silentPort + "/"),
                 TimeoutException);
    // A port that is ours and has no listener.
    const vessik::servicetest::ClosedPort closed;
    EXPECT_THROW(
        Exchange(MH::Method::Get, "https://127.0.0.1:" + std::to_string(closed.Port()) + "/"),
        ConnectionException);

    // A plain http address is refused like text that is no address at all.
    EXPECT_THROW(Exchange(MH::Method::Get, "http://127.0.0.1:1/"), BadAddressException);
    EXPECT_THROW(Exchange(MH::Method::Get, "not an address"), BadAddressException);
    // All of them belong to the host's family.
    EXPECT_THROW(
        Exchange(MH::Method::Get, "https://127.0.0.1:" + std::to_string(closed.Port()) + "/"),
        GS::GSException);
}

TEST_F(HostHttpModuleTest, FailureTextsNameAddressesWithoutQuery) {
    // A login's redirect carries its code in the query; no failure text may repeat it.
    const std::string secret = "SecretCode42";
    const std::string loginRedirect =
        "http://127.0.0.1:6465/?code=" + secret + "&state=s#" + secret;
    struct Row {
        std::string url;
        std::string redirectTo;  // empty: the address itself is refused
        std::string shown;
    };
    // Rows: a refused address whose query and fragment hold the code, text that is no address
    // followed by a query, and a capture server whose 302 leads to the login address; shown is
    // what the failure text must contain, the address without query or fragment.
    const Row rows[] = {
        {loginRedirect, "", "http://127.0.0.1:6465/"},
        {"not an address?code=" + secret, "", "not an address"},
        {"", loginRedirect, "http://127.0.0.1:6465/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        std::optional<vessik::servicetest::RawTlsCapture> server;
        std::string url = row.url;
        if (!row.redirectTo.empty()) {
            server.emplace(cloud->Ca().Leaf(LeafKind::Good),
                           "HTTP/1.1 302 Found\r\nLocation: " + row.redirectTo +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            url = "https://127.0.0.1:" + std::to_string(server->Port()) + "/authorize";
        }
        try {
            // Five redirects are allowed, so the third row follows its 302 and fails on the login
            // address.
            Exchange(MH::Method::Get, url, {}, nullptr, 5);
            ADD_FAILURE() << "no exception";
        } catch (const HTTP::HTTPException& e) {
            const std::string text = e.GetMessage().ToUtf8();
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
            EXPECT_NE(text.find(row.shown), std::string::npos) << text;
        }
    }
}

TEST_F(HostHttpModuleTest, TheEndOfALongBodyWakesTheReaderWhenItComesLate) {
    // A long body wakes the reader once per block. Its end must wake it at once, also when the
    // server sends it late, or the reader sleeps until the read time-out (here ten minutes)
    // though the whole answer is there. Framed by its length, and chunked.
    constexpr std::size_t kib = 1024;
    std::string body(300 * kib, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7919 % 251);
    // The tail held back is the last 8 KiB: of 307200 bytes, 299008 go out at once.
    const std::size_t firstPart = body.size() - 8 * kib;
    const auto hex = [](std::size_t n) {
        std::ostringstream text;
        text << std::hex << n;
        return text.str();
    };
    // In the chunked form the first part is one chunk and the tail another plus the zero-length
    // last chunk, so either answer is complete only once the tail has arrived.
    const struct {
        const char* framing;
        std::string first;
        std::string tail;
    } answers[] = {
        {"length",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body.substr(0, firstPart),
         body.substr(firstPart)},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
             hex(firstPart) + "\r\n" + body.substr(0, firstPart) + "\r\n",
         hex(body.size() - firstPart) + "\r\n" + body.substr(firstPart) + "\r\n0\r\n\r\n"},
    };
    // Ten minutes makes a reader that misses the tail's wake-up plain against the 60-second wait
    // below.
    timeouts.read = vhost::testing::Scaled(std::chrono::minutes(10));
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.framing);
        vessik::servicetest::HeldTailServer server(cloud->Ca().Leaf(LeafKind::Good), answer.first,
                                                   answer.tail);
        // The reader reports its kernel thread id so ThreadSleeps can read that thread's state in
        // /proc.
        std::promise<long> readerThread;
        auto received = std::async(std::launch::async, [&]() -> std::string {
            readerThread.set_value(static_cast<long>(syscall(SYS_gettid)));
            try {
                return Exchange(MH::Method::Get,
                                "https://127.0.0.1:" + std::to_string(server.Port()) + "/long")
                    .body;
            } catch (const HTTP::HTTPException& e) {
                return "failed: " + e.GetMessage().ToUtf8();
            }
        });
        const long reader = readerThread.get_future().get();
        // The client's own port, needed to find both ends of the connection in /proc/net/tcp.
        const auto clientPort = server.WaitUntilFirstSent(vhost::testing::Scaled(30s));
        ASSERT_TRUE(clientPort.has_value());
        // Late means: the reader has taken every byte sent so far and sleeps, waiting for more.
        const auto waitingSince = std::chrono::steady_clock::now();
        // Polls every millisecond until the client has taken every sent byte and its reading
        // thread sleeps, giving up after a scaled 30 s; the tail is released either way.
        while (!(vessik::servicetest::EverySentByteTaken(*clientPort, server.Port()) &&
                 vessik::servicetest::ThreadSleeps(reader)) &&
               std::chrono::steady_clock::now() - waitingSince < vhost::testing::Scaled(30s))
            std::this_thread::sleep_for(1ms);
        server.ReleaseTail();

        // The whole answer arrives long before the read time-out; if it does not, the server
        // ends the connection so the reader stops waiting.
        const bool arrived =
            received.wait_for(vhost::testing::Scaled(60s)) == std::future_status::ready;
        // Ending the connection makes received.get() return instead of blocking until the
        // ten-minute time-out.
        if (!arrived) server.End();
        const std::string bodyRead = received.get();
        EXPECT_TRUE(arrived) << "the reader still waited for the body's end";
        EXPECT_EQ(bodyRead.size(), body.size());
        EXPECT_TRUE(bodyRead == body);
    }
}

}  // namespace
