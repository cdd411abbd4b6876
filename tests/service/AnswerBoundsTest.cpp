// Every answer belongs to its request and is held to its client's limit and read time-out, for
// each of the three clients: the HTTPS client, the service client and the download. The stand-in
// cloud misbehaves: a body past the limit in the same write as its head, a declared length no
// memory holds, an answer sent unasked right after another, a 408 on an idle kept connection, a
// body sent slowly, one that stops half way, a drip.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CloudFixture.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Https/HttpsRequest.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "RawTlsCapture.hpp"

namespace {

using mirlec::httpclient::SimpleClient;
using mirlec::services::PellaroClient;
using mirlec::services::configuration::DeploymentSettings;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace Method = HTTP::MessageHeader::Method;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The download's and the service client's limit in these tests.
constexpr std::uint64_t kSmallLimit = kMiB;

// One GET as a client sees it: the body of the answer, or why there was none.
struct Outcome {
    bool answered = false;
    std::string text;
};

// The start of a text, for a failure message (a refused body may be megabytes).
std::string Shown(const std::string& text) {
    return text.substr(0, 200);
}

// One of the four clients: its limit, a GET of an address on the cloud, and the words its failure
// uses for a body too large.
struct ClientUnderTest {
    const char* name;
    std::uint64_t limit;
    std::function<Outcome(const std::string& url, const std::string& target)> get;
    std::string tooLarge;  // in the refusal's text
};

class AnswerBoundsTest : public vessik::servicetest::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        setenv("VESSIK_DOWNLOAD_LIMIT_BYTES", std::to_string(kSmallLimit).c_str(), 1);
        setenv("VESSIK_ANSWER_LIMIT_BYTES", std::to_string(kSmallLimit).c_str(), 1);
        DeploymentSettings::Reload();
        cloud->PutFile(path, "text/plain", "first");
    }
    void TearDown() override {
        unsetenv("VESSIK_DOWNLOAD_LIMIT_BYTES");
        unsetenv("VESSIK_ANSWER_LIMIT_BYTES");
        DeploymentSettings::Reload();
        CloudTest::TearDown();
    }

    std::vector<ClientUnderTest> Clients() {
        const std::string hostPort = cloud->HostPort();
        return {
            {"https client", DefaultHttpsBodyLimit,
             [hostPort](const std::string&, const std::string& target) {
                 const HttpsGetResult answer = HttpsRequest(hostPort, target, "443", 11).Get();
                 return Outcome{answer.status != -1, answer.body};
             },
             "failed to read response body larger than"},
            {"service client", kSmallLimit,
             [this](const std::string& url, const std::string&) {
                 try {
                     return Outcome{
                         true,
                         simple.Request(GS::UniString(url, CC_UTF8), Method::Get).body.ToUtf8()};
                 } catch (const mirlec::network::HttpsException& e) {
                     return Outcome{false, e.GetMessage().ToUtf8()};
                 }
             },
             // The service's answers: the refusal names the setting that bounds them.
             "(answers are taken up to " + std::to_string(kSmallLimit) +
                 " bytes: VESSIK_ANSWER_LIMIT_BYTES)"},
            {"download", kSmallLimit,
             [this](const std::string& url, const std::string&) {
                 pellaro::models::Image image;
                 image.Url.Set(GS::UniString(url, CC_UTF8));
                 auto file = pellaro.DownloadFile(image);
                 if (file.data == nullptr) return Outcome{false, pellaro.GetLastError().ToUtf8()};
                 std::string bytes(*file.data,
                                   static_cast<std::size_t>(BMGetHandleSize(file.data)));
                 BMKillHandle(&file.data);
                 return Outcome{true, bytes};
             },
             "failed to read response body larger than"},
        };
    }

    // Two GETs of the file, the first one answered with `first` in place of the normal answer;
    // the second must get its own answer, and the client must still work.
    const std::string path = "/files/answer.txt";
    SimpleClient simple;
    PellaroClient pellaro;
};

TEST_F(AnswerBoundsTest, ABodyPastTheLimitIsRefusedByItsDeclaredLengthWhenItComesWithTheHead) {
    // The head and the body (or its start) arrive in one read: the declared length alone refuses
    // the answer before any room is made for it, so nothing is held of a 100 GiB promise and the
    // client does not wait for bytes it will never take.
    struct Case {
        const char* what;
        std::function<std::uint64_t(const ClientUnderTest&)> declared;
        std::function<std::uint64_t(const ClientUnderTest&)> sent;
    };
    const Case cases[] = {
        {"one byte past the limit, all of it sent",
         [](const ClientUnderTest& c) { return c.limit + 1; },
         [](const ClientUnderTest& c) { return c.limit + 1; }},
        {"100 GiB declared, 100 KB sent",
         [](const ClientUnderTest&) { return std::uint64_t{100} << 30; },
         [](const ClientUnderTest&) { return std::uint64_t{100'000}; }},
    };
    for (const ClientUnderTest& client : Clients()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(client.name) + ": " + c.what);
            cloud->ClearMisbehaviours();
            cloud->Misbehave(RouteMatch{"GET", path},
                             Misbehaviour::HeadWithBody(c.declared(client), c.sent(client)));
            const Outcome refused = client.get(Url(path), path);
            EXPECT_FALSE(refused.answered);
            EXPECT_NE(refused.text.find(client.tooLarge), std::string::npos) << Shown(refused.text);
            const Outcome next = client.get(Url(path), path);
            EXPECT_TRUE(next.answered) << Shown(next.text);
            EXPECT_EQ(Shown(next.text), "first");
        }
    }
}

TEST_F(AnswerBoundsTest, AChunkedBodyStopsAtTheLimit) {
    for (const ClientUnderTest& client : Clients()) {
        SCOPED_TRACE(client.name);
        const std::string big = "/files/big.bin";
        cloud->PutFile(big, "application/octet-stream", std::string(client.limit + 1, 'b'));
        cloud->Misbehave(RouteMatch{"GET", big}, Misbehaviour::Chunked(64 * 1024));
        const Outcome refused = client.get(Url(big), big);
        EXPECT_FALSE(refused.answered);
        EXPECT_NE(refused.text.find(client.tooLarge), std::string::npos) << Shown(refused.text);
    }
}

TEST_F(AnswerBoundsTest, TheReadTimeoutEndsAStallOrADripNotASlowTransfer) {
    // The read time-out bounds each wait for the answer's next bytes and each period in which it
    // brings fewer than 1 KiB, not the answer: a body sent steadily for many times the time-out
    // is read whole; one that stops half way, or comes a byte at a time, is ended, and the
    // failure names which. The body is declared far larger than what comes in the first period,
    // so the module's connection, which asks the socket to wake it once a block is there, must
    // notice bytes that came below that mark.
    const auto timeout = vhost::testing::Scaled(std::chrono::milliseconds(250));
    setenv("VESSIK_READ_TIMEOUT_MS", std::to_string(timeout.count()).c_str(), 1);
    DeploymentSettings::Reload();
    const std::string period = std::to_string(timeout.count()) + " ms";
    constexpr std::uint64_t kSteadyBytes = 80 * 2048;  // 2 KiB every tenth of the time-out
    struct Case {
        const char* what;
        Misbehaviour trickle;
        const char* failure;  // nullptr: read whole
        // How long the read may take before the case fails; none: as long as it takes. A drip
        // the client never ends would otherwise hold the test for an hour.
        std::optional<std::chrono::milliseconds> bound;
    };
    const Case cases[] = {
        {"steady for eight times the time-out",
         Misbehaviour::Trickle(kSteadyBytes, 2048, timeout / 10), nullptr, std::nullopt},
        {"stops half way", Misbehaviour::Trickle(512 * 1024, 4096, timeout / 20, 32 * 1024),
         "stalled: nothing arrived in ", std::nullopt},
        {"one byte at a time", Misbehaviour::Trickle(512 * 1024, 1, timeout / 40),
         "too slow: fewer than 1 KiB arrived in ",
         vhost::testing::Scaled(std::chrono::milliseconds(20000))},
    };
    for (const ClientUnderTest& client : Clients()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(client.name) + ": " + c.what);
            cloud->Misbehave(RouteMatch{"GET", path}, c.trickle);
            auto read = std::async(std::launch::async, [&] { return client.get(Url(path), path); });
            if (c.bound && read.wait_for(*c.bound) != std::future_status::ready) {
                ADD_FAILURE() << "the read was not ended within " << c.bound->count() << " ms";
                // Closing the cloud's connections ends the read, so the test can go on.
                cloud->Stop();
                read.wait();
                return;
            }
            const Outcome outcome = read.get();
            if (c.failure == nullptr) {
                EXPECT_TRUE(outcome.answered) << Shown(outcome.text);
                EXPECT_TRUE(outcome.text == std::string(kSteadyBytes, 'x')) << Shown(outcome.text);
            } else {
                EXPECT_FALSE(outcome.answered);
                EXPECT_NE(outcome.text.find(c.failure + period), std::string::npos)
                    << Shown(outcome.text);
            }
        }
    }
}

TEST_F(AnswerBoundsTest, AnAnswerNobodyAskedForIsNeverTakenForTheNextRequests) {
    // Either comes while the kept connection waits for its next request: a whole answer right
    // after the one asked for (in TLS records of its own, taken off the socket with it, or in
    // the same record), or a 408 the server sends before it closes an idle connection. The next
    // request goes out, once the unasked answer is written, on a new connection and gets its own
    // answer.
    struct Case {
        const char* what;
        std::optional<Misbehaviour> first;  // how the first request is answered
        std::function<void()> afterFirst;   // what the server does before the second request
    };
    std::size_t extras = 0;
    const Case cases[] = {
        {"an extra answer after the first", Misbehaviour::ExtraAnswer(200, "extra"),
         [&] {
             ASSERT_TRUE(cloud->WaitForExtraAnswers(
                 ++extras, vhost::testing::Scaled(std::chrono::seconds(10))));
         }},
        {"a 408 on the idle connection", std::nullopt, [&] { cloud->AnswerIdleConnections(408); }},
        // The client's TLS layer hands both over in one read: the stray answer waits in the
        // exchange's own buffer, not in the TLS layer.
        {"an extra answer in the first one's own record",
         Misbehaviour::ExtraAnswer(200, "extra", "text/plain", true),
         [&] {
             ASSERT_TRUE(cloud->WaitForExtraAnswers(
                 ++extras, vhost::testing::Scaled(std::chrono::seconds(10))));
         }},
    };
    for (const ClientUnderTest& client : Clients()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(client.name) + ": " + c.what);
            cloud->ClearRequests();
            if (c.first) cloud->Misbehave(RouteMatch{"GET", path}, *c.first);
            const Outcome first = client.get(Url(path), path);
            EXPECT_TRUE(first.answered) << Shown(first.text);
            EXPECT_EQ(Shown(first.text), "first");
            c.afterFirst();
            const Outcome second = client.get(Url(path), path);
            EXPECT_TRUE(second.answered) << Shown(second.text);
            EXPECT_EQ(Shown(second.text), "first");
            const auto requests = cloud->Requests();
            EXPECT_EQ(requests.size(), 2u);
            if (requests.size() == 2) {
                EXPECT_NE(requests[0].connectionId, requests[1].connectionId);
            }
        }
    }
}

TEST_F(AnswerBoundsTest, APageFetchTakesAnswersPastTheServiceLimitUpToItsOwnBound) {
    // A page may fetch what the service's records never are: the answer limit (1 MiB here) and
    // the HTTPS client's 8 MiB do not bound it.
    const std::string big = "/files/page.bin";
    std::string bytes(9 * kMiB + 123, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    cloud->PutFile(big, "text/plain", bytes);
    mirlec::httpclient::NameValueList headers;
    const auto fetched =
        simple.Fetch(GS::UniString(Url(big), CC_UTF8), {}, headers, GS::UniString(), Method::Get);
    EXPECT_EQ(fetched.status, 200);
    const std::string body = fetched.body.ToUtf8();
    EXPECT_EQ(body.size(), bytes.size());
    EXPECT_TRUE(body == bytes);
}

TEST_F(AnswerBoundsTest, TheServiceClientNamesTheAnswerLimitOnlyWhenItRefusedTheAnswer) {
    // The setting is named where it is the cause; a stall, a cut connection or an answer that is
    // not HTTP is another cause, and naming the limit there sends the user to the wrong setting.
    const auto timeout = vhost::testing::Scaled(std::chrono::milliseconds(250));
    setenv("VESSIK_READ_TIMEOUT_MS", std::to_string(timeout.count()).c_str(), 1);
    DeploymentSettings::Reload();
    vessik::servicetest::RawTlsCapture notHttp(cloud->Ca().Leaf(vessik::cloud::LeafKind::Good),
                                               "SSH-2.0-OpenSSH_9.6\r\n\r\n");
    const std::string note = "(answers are taken up to " + std::to_string(kSmallLimit) +
                             " bytes: VESSIK_ANSWER_LIMIT_BYTES)";
    struct Case {
        const char* what;
        std::optional<Misbehaviour> misbehaviour;
        std::string url;
        bool named;
    };
    const Case cases[] = {
        {"past the limit", Misbehaviour::HeadWithBody(kSmallLimit + 1, kSmallLimit + 1), Url(path),
         true},
        {"a stall", Misbehaviour::Trickle(512 * 1024, 4096, timeout / 20, 32 * 1024), Url(path),
         false},
        {"a dropped connection", Misbehaviour::Drop(), Url(path), false},
        {"not HTTP", std::nullopt, "https://127.0.0.1:" + std::to_string(notHttp.Port()) + "/",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cloud->ClearMisbehaviours();
        if (c.misbehaviour) cloud->Misbehave(RouteMatch{"GET", path}, *c.misbehaviour);
        try {
            simple.Request(GS::UniString(c.url, CC_UTF8), Method::Get);
            ADD_FAILURE() << "answered";
        } catch (const mirlec::network::HttpsException& e) {
            const std::string text = e.GetMessage().ToUtf8();
            EXPECT_EQ(text.find(note) != std::string::npos, c.named) << text;
            EXPECT_EQ(text.find("VESSIK_ANSWER_LIMIT_BYTES") != std::string::npos, c.named) << text;
        }
    }
}

}  // namespace
