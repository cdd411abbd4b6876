#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.hpp"
#include "ztEngine/AnswerPage.hpp"
#include "ztEngine/zTserverImpl.hpp"

extern char** environ;

namespace mirlec::ztEngine {
namespace {

using testing::Exchange;
using testing::LoopbackClient;
using testing::Response;
using Query = std::map<std::string, std::string>;
using namespace std::chrono_literals;

const auto bounded = vhost::testing::Scaled(std::chrono::seconds(30));
const std::string providerHost = "id.example.test";

std::string Get(const std::string& target, const std::string& version = "1.1",
                const std::string& extra = "") {
    return "GET " + target + " HTTP/" + version + "\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

struct Seen {
    std::string method;
    std::string path;
    Query query;
    std::string body;
};

class LoopbackServer : public ::testing::Test {
protected:
    void SetUp() override { server.serverSettings = Settings(1, 0); }
    void TearDown() override { server.StopServer(); }

    static std::unique_ptr<ServerSettings> Settings(int threads, int port) {
        return std::make_unique<ServerSettings>(ServerSettings{threads, port, 524288});
    }

    // A route that records every request it sees, then runs `extra` when given.
    std::shared_ptr<RouteCallback> Recorder(std::function<void(const Seen&)> extra = {}) {
        return std::make_shared<RouteCallback>([this, extra](const IRoutedHttpRequest& request) {
            Seen seen{request.GetMethod(), request.GetPath(), request.GetQuery(),
                      request.GetBody()};
            {
                std::lock_guard lock(mutex);
                requests.push_back(seen);
            }
            if (extra) {
                extra(seen);
            }
        });
    }

    std::shared_ptr<ErrorCallback> ErrorRecorder() {
        return std::make_shared<ErrorCallback>([this](const std::string& text) {
            std::lock_guard lock(mutex);
            errors.push_back(text);
        });
    }

    // Starts the fixture's server and reads back its port.
    void Start(std::shared_ptr<RouteCallback> route = nullptr) {
        ASSERT_TRUE(server.StartServer(ErrorRecorder(), route ? route : Recorder()));
        const auto listening = server.WaitUntilListening(bounded);
        ASSERT_TRUE(listening.has_value());
        port = listening->port;
    }

    std::vector<Seen> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

    // Clients that send nothing, half a request head, or nothing more after an answer: the server
    // ends each connection itself, long before the client's own bound.
    void ExpectSilentClientsClosedByTheServer() {
        const struct {
            const char* what;
            std::string first;  // a whole request, answered at once, or nothing
            std::string then;   // what the client sends before it waits
        } cases[] = {
            {"nothing sent", "", ""},
            {"half a request head", "", "GET /slow HTTP/1.1\r\nHo"},
            {"idle after an answer", Get("/first"), ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            LoopbackClient client(port);
            ASSERT_FALSE(client.error()) << client.error().message();
            if (!c.first.empty()) {
                ASSERT_TRUE(client.Write(c.first));
                ExpectFixedPage(client.ReadResponse());
            }
            if (!c.then.empty()) {
                ASSERT_TRUE(client.Write(c.then));
            }
            EXPECT_EQ(client.ReadToEnd(), "");
            EXPECT_TRUE(client.error());
            EXPECT_NE(client.error(), boost::beast::error::timeout) << "the server kept it open";
        }
    }

    void ExpectFixedPage(const std::optional<Response>& response) {
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->result_int(), 200);
        EXPECT_EQ((*response)["Server"], "ztEngine v4");
        EXPECT_EQ((*response)["Content-Type"], "text/html");
        EXPECT_EQ(response->body(), make_answer_page(providerHost));
        EXPECT_EQ((*response)["Content-Length"], std::to_string(response->body().size()));
    }

    zTserverImpl server{providerHost};
    std::uint16_t port = 0;
    std::mutex mutex;
    std::vector<Seen> requests;
    std::vector<std::string> errors;
};

TEST_F(LoopbackServer, AnswersEveryMethodAndPathWithTheFixedPage) {
    Start();
    const struct {
        std::string request;
        std::string method;
        std::string path;
    } cases[] = {
        {Get("/"), "GET", ""},
        {"POST /any/path HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", "POST", "any/path"},
        {"DELETE /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n", "DELETE", "favicon.ico"},
        {"OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", "OPTIONS", ""},
        {"BREW /pot HTTP/1.1\r\nHost: x\r\n\r\n", "<unknown>", "pot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ExpectFixedPage(Exchange(port, c.request));
        const auto seen = Requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().method, c.method);
        EXPECT_EQ(seen.back().path, c.path);
    }
    EXPECT_EQ(Requests().size(), std::size(cases));
}

TEST_F(LoopbackServer, RoutesTheTargetAsSentWithItsQueryDecoded) {
    Start();
    const struct {
        std::string target;
        std::string path;
        Query query;
    } cases[] = {
        {"/?code=a%20b&state=x&state=y",
         "?code=a%20b&state=x&state=y",
         {{"code", "a b"}, {"state", "x"}}},
        {"/p?x=1?y=2", "p?x=1?y=2", {{"x", "1"}, {"y", "2"}}},
        {"/?flag&!other", "?flag&!other", {{"flag", "1"}, {"other", "0"}}},
        {"/?v=a+b&w=%41%4&z=%zz",
         "?v=a+b&w=%41%4&z=%zz",
         {{"v", "a+b"}, {"w", "A%4"}, {"z", "%zz"}}},
        {"/?a=1&", "?a=1&", {{"a", "1"}, {"", "1"}}},
        {"/?", "?", {{"", "1"}}},
        {"/favicon.ico", "favicon.ico", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ExpectFixedPage(Exchange(port, Get(c.target)));
        const auto seen = Requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().path, c.path);
        EXPECT_EQ(seen.back().query, c.query);
    }
}

TEST_F(LoopbackServer, PassesTheBodyOnlyWhenTheRequestCarriesContentLength) {
    Start();
    const std::string binary("a\0b\r\n", 5);
    const struct {
        std::string request;
        std::string body;
    } cases[] = {
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n" + binary, binary},
        {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         ""},
        {Get("/"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        ExpectFixedPage(Exchange(port, c.request));
        const auto seen = Requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().body, c.body);
    }
}

TEST_F(LoopbackServer, ARouteThatThrowsStillGetsThePageAndTheServerKeepsServing) {
    Start(Recorder([](const Seen& seen) {
        if (seen.path == "std") {
            throw std::runtime_error("route failed");
        }
        if (seen.path == "other") {
            throw 42;
        }
    }));
    // On one keep-alive connection, so the connection survives the failures as well.
    LoopbackClient client(port);
    ASSERT_FALSE(client.error()) << client.error().message();
    for (const std::string target : {"/std", "/other", "/fine"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(client.Write(Get(target)));
        ExpectFixedPage(client.ReadResponse());
    }
    ExpectFixedPage(Exchange(port, Get("/again")));
    EXPECT_EQ(Requests().size(), 4u);
}

TEST_F(LoopbackServer, ThePageIsSentOnlyAfterTheRouteHasReturned) {
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> returned{false};
    Start(Recorder([&](const Seen&) {
        entered.set_value();
        released.wait_for(bounded);
        returned = true;
    }));

    LoopbackClient client(port);
    ASSERT_FALSE(client.error()) << client.error().message();
    ASSERT_TRUE(client.Write(Get("/?code=c&state=s")));
    ASSERT_EQ(entered.get_future().wait_for(bounded), std::future_status::ready);
    // The route is held: nothing may reach the browser yet.
    EXPECT_FALSE(client.ReadableWithin(300ms));
    EXPECT_FALSE(returned);

    release.set_value();
    ExpectFixedPage(client.ReadResponse());
    EXPECT_TRUE(returned);
}

TEST_F(LoopbackServer, KeepsOrClosesTheConnectionAsTheRequestAsks) {
    Start();
    const struct {
        std::string request;
        bool closes;
    } cases[] = {
        {Get("/", "1.0"), true},
        {Get("/", "1.1", "Connection: close\r\n"), true},
        {Get("/", "1.1"), false},
        {Get("/", "1.0", "Connection: keep-alive\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        LoopbackClient client(port);
        ASSERT_FALSE(client.error()) << client.error().message();
        ASSERT_TRUE(client.Write(c.request));
        ExpectFixedPage(client.ReadResponse());
        if (c.closes) {
            // The answer was complete, then the server ended its side.
            EXPECT_EQ(client.ReadToEnd(), "");
            EXPECT_EQ(client.error(), boost::asio::error::eof) << client.error().message();
        } else {
            ASSERT_TRUE(client.Write(c.request));
            ExpectFixedPage(client.ReadResponse());
        }
    }
}

TEST_F(LoopbackServer, AnswersHeadWithTheFieldsOfGetAndNoBodyOnAKeptConnection) {
    Start();
    // A browser may ask HEAD and then GET on one connection it keeps: the GET's answer must
    // start where the HEAD's fields end.
    LoopbackClient client(port);
    ASSERT_FALSE(client.error()) << client.error().message();
    ASSERT_TRUE(client.Write("HEAD /?code=c&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const auto head = client.ReadHeadResponse();
    ASSERT_TRUE(head.has_value()) << client.error().message();
    EXPECT_EQ(head->result_int(), 200);
    EXPECT_EQ((*head)["Server"], "ztEngine v4");
    EXPECT_EQ((*head)["Content-Type"], "text/html");
    EXPECT_EQ((*head)["Content-Length"], std::to_string(make_answer_page(providerHost).size()));
    EXPECT_TRUE(head->keep_alive());

    ASSERT_TRUE(client.Write(Get("/after")));
    const auto after = client.ReadResponse();
    ASSERT_TRUE(after.has_value())
        << "the GET's answer does not start with its status line: " << client.error().message();
    ExpectFixedPage(after);

    const auto seen = Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "HEAD");
    EXPECT_EQ(seen[0].query, (Query{{"code", "c"}, {"state", "s"}}));
    EXPECT_EQ(seen[1].path, "after");
}

TEST_F(LoopbackServer, AnswersPipelinedRequestsBeyondTheQueueLimitInOrder) {
    Start();
    constexpr int count = 20;  // more than the 8 answers a connection queues
    std::string burst;
    for (int i = 0; i < count; ++i) {
        burst += Get("/" + std::to_string(i));
    }
    LoopbackClient client(port);
    ASSERT_FALSE(client.error()) << client.error().message();
    ASSERT_TRUE(client.Write(burst));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ExpectFixedPage(client.ReadResponse());
    }
    const auto seen = Requests();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].path, std::to_string(i));
    }
}

TEST_F(LoopbackServer, DropsOversizeOrMalformedRequestsWithoutAnAnswer) {
    Start();
    std::string chunkedOver = "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    chunkedOver += "100001\r\n" + std::string(0x100001, 'b') + "\r\n0\r\n\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"header over 8 KiB",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n"},
        {"declared body over 1 MiB",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\n"},
        {"chunked body over 1 MiB", chunkedOver},
        {"not HTTP", "NOT HTTP AT ALL\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackClient client(port);
        ASSERT_FALSE(client.error()) << client.error().message();
        client.Write(c.request);  // the server may reset the connection before it has all
        EXPECT_EQ(client.ReadToEnd(), "");
        EXPECT_TRUE(client.error()) << "the connection must end";
    }
    EXPECT_TRUE(Requests().empty());

    // A body of exactly the limit is still served, and so is everything after the refusals.
    const std::string atLimit(1024 * 1024, 'c');
    ExpectFixedPage(
        Exchange(port, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n" + atLimit));
    const auto seen = Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back().body, atLimit);
}

TEST_F(LoopbackServer, AStalledConnectionDoesNotHoldUpOthers) {
    Start();
    LoopbackClient stalled(port);
    ASSERT_FALSE(stalled.error()) << stalled.error().message();
    ASSERT_TRUE(stalled.Write("GET /stalled HTTP/1.1\r\nHost: 12"));
    ExpectFixedPage(Exchange(port, Get("/other")));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests().back().path, "other");
}

TEST_F(LoopbackServer, ListensOnTheLoopbackAddressOnly) {
    Start();
    const auto listening = server.WaitUntilListening(bounded);
    ASSERT_TRUE(listening.has_value());
    EXPECT_EQ(listening->address, "127.0.0.1");
    EXPECT_NE(listening->port, 0);

    // The kernel's socket table agrees: every listener on the port is bound to 127.0.0.1
    // (0100007F), none to every interface, and none over IPv6.
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, ":%04X", static_cast<unsigned>(port));
    const auto listenersOnPort = [&](const char* table) {
        std::vector<std::string> locals;
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // column titles
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == portHex) {
                locals.push_back(local);
            }
        }
        return locals;
    };
    EXPECT_EQ(listenersOnPort("/proc/net/tcp"),
              std::vector<std::string>{"0100007F" + std::string(portHex)});
    EXPECT_TRUE(listenersOnPort("/proc/net/tcp6").empty());
}

TEST_F(LoopbackServer, StartsStopsAndRestarts) {
    EXPECT_FALSE(server.StopServer()) << "nothing to stop before a start";
    Start();
    const auto firstPort = port;
    ExpectFixedPage(Exchange(port, Get("/first")));

    EXPECT_TRUE(server.StopServer());
    EXPECT_FALSE(server.StopServer()) << "a second stop finds nothing";
    EXPECT_FALSE(server.WaitUntilListening(0ms).has_value());
    LoopbackClient refused(firstPort);
    EXPECT_TRUE(refused.error()) << "nothing listens after the stop";

    Start();
    ExpectFixedPage(Exchange(port, Get("/second")));
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests().back().path, "second");
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(LoopbackServer, ASecondStartIsRefusedButItsRouteIsKept) {
    Start();
    std::atomic<int> replacementCalls{0};
    auto replacement =
        std::make_shared<RouteCallback>([&](const IRoutedHttpRequest&) { ++replacementCalls; });
    EXPECT_FALSE(server.StartServer(ErrorRecorder(), replacement));
    ExpectFixedPage(Exchange(port, Get("/")));
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(LoopbackServer, WithoutARouteEveryRequestStillGetsThePage) {
    ASSERT_TRUE(server.StartServer(nullptr, std::make_shared<RouteCallback>()));
    const auto listening = server.WaitUntilListening(bounded);
    ASSERT_TRUE(listening.has_value());
    ExpectFixedPage(Exchange(listening->port, Get("/?code=1")));
}

TEST_F(LoopbackServer, StartWithoutSettingsIsRefused) {
    server.serverSettings.reset();
    EXPECT_FALSE(server.StartServer(ErrorRecorder(), Recorder()));
    EXPECT_FALSE(server.StopServer());
}

TEST_F(LoopbackServer, AStopRightAfterTheStartEndsTheThread) {
    // The stop may come before the server thread is listening; it must still end it.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(server.StartServer(ErrorRecorder(), Recorder()));
        ASSERT_TRUE(server.StopServer());
    }
}

TEST_F(LoopbackServer, DestroyingARunningServerStopsIt) {
    {
        zTserverImpl other(providerHost);
        other.serverSettings = Settings(1, 0);
        ASSERT_TRUE(other.StartServer(nullptr, Recorder()));
        ASSERT_TRUE(other.WaitUntilListening(bounded).has_value());
    }
    EXPECT_FALSE(server.WaitUntilListening(0ms).has_value());
    Start();
    ExpectFixedPage(Exchange(port, Get("/")));
}

TEST_F(LoopbackServer, ABindFailureReachesTheErrorCallbackAndEndsTheThread) {
    // Hold a port on 127.0.0.1 so the server's bind must fail.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor holder(
        ioc, boost::asio::ip::tcp::endpoint{boost::asio::ip::address_v4::loopback(), 0});
    const int takenPort = holder.local_endpoint().port();

    for (const int badPort : {takenPort, 70000, -1}) {
        SCOPED_TRACE(badPort);
        server.serverSettings = Settings(1, badPort);
        std::mutex mutex;
        std::string reported;
        auto onError = std::make_shared<ErrorCallback>([&](const std::string& text) {
            std::lock_guard lock(mutex);
            reported = text;
        });
        ASSERT_TRUE(server.StartServer(onError, Recorder()));
        // Once the wait knows the server does not listen, the error callback has had its say
        // (start-up reads what it kept right then).
        EXPECT_FALSE(server.WaitUntilListening(bounded).has_value());
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(reported, "failed to Bind to the server address");
        }
        EXPECT_FALSE(server.StartServer(onError, Recorder())) << "the ended thread is still there";
        EXPECT_TRUE(server.StopServer());
    }
}

TEST_F(LoopbackServer, WithTwoThreadsTwoRoutesRunAtOnce) {
    server.serverSettings = Settings(2, 0);
    std::mutex gate;
    std::condition_variable changed;
    int inside = 0;
    std::atomic<int> metTheOther{0};
    Start(Recorder([&](const Seen&) {
        std::unique_lock lock(gate);
        ++inside;
        changed.notify_all();
        if (changed.wait_for(lock, bounded, [&] { return inside == 2; })) {
            ++metTheOther;
        }
    }));
    LoopbackClient first(port);
    LoopbackClient second(port);
    ASSERT_FALSE(first.error() || second.error());
    ASSERT_TRUE(first.Write(Get("/a")));
    ASSERT_TRUE(second.Write(Get("/b")));
    ExpectFixedPage(first.ReadResponse());
    ExpectFixedPage(second.ReadResponse());
    EXPECT_EQ(metTheOther, 2);
}

TEST_F(LoopbackServer, AConnectionOverItsSessionTimeOutIsDropped) {
    ServerLimits limits;
    limits.sessionTimeout = 200ms;
    server.SetLimits(limits);
    Start();
    ExpectSilentClientsClosedByTheServer();
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(LoopbackServer, AConnectionThatSendsNoRequestHeadSoonIsClosed) {
    ServerLimits limits;
    // Long enough for a head written at once to arrive on a busy machine; the session time-out
    // stays at its 1200 s.
    limits.requestHeadTimeout = vhost::testing::Scaled(500ms);
    server.SetLimits(limits);
    Start();

    // The head came in time; the body is slow but within the session time-out.
    LoopbackClient slowBody(port);
    ASSERT_FALSE(slowBody.error()) << slowBody.error().message();
    ASSERT_TRUE(
        slowBody.Write("POST /late HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\n"));

    ExpectSilentClientsClosedByTheServer();

    // Every idle connection above, opened after it, was closed first: the slow body is still
    // read, and answered.
    ASSERT_TRUE(slowBody.Write("abcd"));
    ExpectFixedPage(slowBody.ReadResponse());
    const auto seen = Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].path, "late");
    EXPECT_EQ(seen[1].body, "abcd");
}

TEST_F(LoopbackServer, HoldsABoundedNumberOfConnectionsAndDropsTheLongestWaitingFirst) {
    // Idle or slow connections beyond the limit cannot keep the redirect from being answered:
    // each new connection closes the one that has waited longest for its peer.
    const std::size_t limit = 3;
    const std::size_t opened = 5;
    const struct {
        const char* what;
        std::string pending;  // sent after a whole exchange, before the redirect
        std::string rest;     // what makes it a whole request afterwards
    } cases[] = {
        {"idle between requests", "", Get("/again")},
        {"slow: half a request head pending", "GET /slow HTTP/1.1\r\nHo", "st: x\r\n\r\n"},
        {"slow: a body still arriving",
         "POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nab", "cd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerLimits limits;
        limits.maxConnections = limit;
        server.SetLimits(limits);
        Start();
        std::vector<std::unique_ptr<LoopbackClient>> clients;
        for (std::size_t i = 0; i < opened; ++i) {
            clients.push_back(std::make_unique<LoopbackClient>(port));
            LoopbackClient& client = *clients.back();
            ASSERT_FALSE(client.error()) << client.error().message();
            // One whole exchange first, so the server has taken them in this order.
            ASSERT_TRUE(client.Write(Get("/held")));
            ExpectFixedPage(client.ReadResponse());
            if (!c.pending.empty()) {
                ASSERT_TRUE(client.Write(c.pending));
            }
        }
        ExpectFixedPage(Exchange(port, Get("/?code=redirect")));

        // The redirect's connection took the place of the oldest; limit - 1 others are held.
        const std::size_t dropped = opened - (limit - 1);
        for (std::size_t i = 0; i < opened; ++i) {
            SCOPED_TRACE(i);
            LoopbackClient& client = *clients[i];
            if (i < dropped) {
                EXPECT_EQ(client.ReadToEnd(), "");
                EXPECT_NE(client.error(), boost::beast::error::timeout) << "still held";
            } else {
                ASSERT_TRUE(client.Write(c.rest));
                ExpectFixedPage(client.ReadResponse());
            }
        }
        EXPECT_TRUE(server.StopServer());
    }
}

TEST_F(LoopbackServer, InstallsNoSignalHandlers) {
    // A library in the host's process must leave SIGINT and SIGTERM to the host.
    const auto handlers = [] {
        std::vector<std::pair<void*, int>> seen;
        for (const int signal : {SIGINT, SIGTERM}) {
            struct sigaction action {};
            EXPECT_EQ(sigaction(signal, nullptr, &action), 0);
            seen.emplace_back(reinterpret_cast<void*>(action.sa_handler), action.sa_flags);
        }
        return seen;
    };
    const auto before = handlers();
    Start();
    ExpectFixedPage(Exchange(port, Get("/")));
    EXPECT_EQ(handlers(), before) << "while serving";
    EXPECT_TRUE(server.StopServer());
    EXPECT_EQ(handlers(), before) << "after the stop";
}

// Runs the program with pipes on its stdin and stdout.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its stdin
    int out = -1;  // its stdout

    explicit Child(const char* program, std::vector<std::string> arguments = {}) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }

    // One line of its stdout, waiting at most `bound` for it; empty at its end or the bound.
    std::string ReadLine(std::chrono::milliseconds bound) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        char byte;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0 ||
                read(out, &byte, 1) != 1 || byte == '\n')
                return line;
            line += byte;
        }
    }

    // Closes its stdin, which ends it, and answers its exit code; one that has not closed its
    // stdout within the bound is killed (-1).
    int Finish() {
        close(in);
        const auto deadline = std::chrono::steady_clock::now() + bounded;
        bool ended = false;
        char chunk[256];
        while (!ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
            ended = read(out, chunk, sizeof chunk) <= 0;
        }
        if (!ended) kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out);
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The port the child's server listens on, from its first line; 0, with the failure recorded,
// when that line says something else.
std::uint16_t ServerPortOf(Child& child) {
    const std::string portLine = child.ReadLine(bounded);
    if (portLine.rfind("port ", 0) != 0) {
        ADD_FAILURE() << portLine << " exit " << child.Finish();
        return 0;
    }
    return static_cast<std::uint16_t>(std::stoi(portLine.substr(5)));
}

TEST(LoopbackServerDescriptors, AcceptBacksOffWhileOutOfDescriptorsAndServesOnceFreed) {
    Child child(VK_DESCRIPTOR_CHILD);
    ASSERT_GT(child.pid, 0);
    const std::uint16_t childPort = ServerPortOf(child);
    ASSERT_NE(childPort, 0);

    // The connection waits in the backlog while every accept fails; once the child frees its
    // descriptors the next accept takes it and it gets its page.
    LoopbackClient client(childPort);
    ASSERT_FALSE(client.error()) << client.error().message();
    ASSERT_TRUE(client.Write(Get("/?code=1")));
    const auto answer = client.ReadResponse();
    ASSERT_TRUE(answer.has_value()) << client.error().message();
    EXPECT_EQ(answer->result_int(), 200);
    EXPECT_EQ(answer->body(), make_answer_page("id.example.test"));

    std::istringstream report(child.ReadLine(bounded));
    std::string word;
    std::vector<long long> errorsSeen, delays, gaps;
    std::vector<long long>* into = nullptr;
    while (report >> word) {
        if (word == "failures")
            into = &errorsSeen;
        else if (word == "delays")
            into = &delays;
        else if (word == "gaps")
            into = &gaps;
        else if (into != nullptr)
            into->push_back(std::stoll(word));
    }
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(errorsSeen, std::vector<long long>(4, EMFILE));
    // The waits double from the first; a spinning loop would fail again at once instead.
    const ServerLimits defaults;
    EXPECT_EQ(delays,
              (std::vector<long long>{
                  defaults.acceptRetryFirst.count(), 2 * defaults.acceptRetryFirst.count(),
                  4 * defaults.acceptRetryFirst.count(), 8 * defaults.acceptRetryFirst.count()}));
    ASSERT_EQ(gaps.size(), 3u);
    for (std::size_t i = 0; i < gaps.size(); ++i) EXPECT_GE(gaps[i], delays[i]) << i;
}

TEST(LoopbackServerDescriptors, ServesTheRedirectOutOfDescriptorsBehindAThousandIdleConnections) {
    // The process has no descriptor left, and a thousand connections that send nothing come
    // first. The server still accepts, closes the longest-idle to make room, answers the
    // redirect, and its route gets a descriptor for a connection of its own (the login's code
    // exchange).
    constexpr int idleCount = 1000;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < idleCount + 256) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, idleCount + 256);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }

    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor exchange(
        ioc, {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(0)});
    Child child(VK_DESCRIPTOR_CHILD,
                {"exhausted", std::to_string(exchange.local_endpoint().port())});
    ASSERT_GT(child.pid, 0);
    const std::uint16_t childPort = ServerPortOf(child);
    ASSERT_NE(childPort, 0);

    std::vector<boost::asio::ip::tcp::socket> idle;
    idle.reserve(idleCount);
    for (int i = 0; i < idleCount; ++i) {
        boost::system::error_code ec;
        idle.emplace_back(ioc).connect({boost::asio::ip::address_v4::loopback(), childPort}, ec);
        ASSERT_FALSE(ec) << i << ": " << ec.message();
    }

    LoopbackClient redirect(childPort, std::chrono::seconds(60));
    ASSERT_FALSE(redirect.error()) << redirect.error().message();
    ASSERT_TRUE(redirect.Write(Get("/?code=c0de&state=s1")));
    const auto answer = redirect.ReadResponse();
    ASSERT_TRUE(answer.has_value()) << redirect.error().message();
    EXPECT_EQ(answer->result_int(), 200);
    EXPECT_EQ(answer->body(), make_answer_page("id.example.test"));

    ASSERT_EQ(child.ReadLine(std::chrono::seconds(60)), "routed c0de ok") << child.Finish();
    // What the route's own connection carried (it is waiting in the backlog by now).
    boost::asio::ip::tcp::socket routeConnection(ioc);
    exchange.accept(routeConnection);
    std::string carried;
    boost::system::error_code ec;
    boost::asio::read_until(routeConnection, boost::asio::dynamic_buffer(carried), '\n', ec);
    EXPECT_EQ(carried, "c0de\n");
    EXPECT_EQ(child.Finish(), 0);
}

// The kernel's row for the server's socket on `serverPort` whose peer is `clientPort` (0: the
// listening socket): its state, its queues ("<to send>:<received>", hexadecimal) and the inode a
// process holds it by (0 when none does).
struct ServerSocketRow {
    std::string state;
    std::string queues;
    std::string inode;
};

std::optional<ServerSocketRow> FindServerSocket(std::uint16_t serverPort,
                                                std::uint16_t clientPort) {
    char local[16];
    char remote[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(serverPort));
    if (clientPort == 0) {
        std::snprintf(remote, sizeof remote, "00000000:0000");
    } else {
        std::snprintf(remote, sizeof remote, "0100007F:%04X", static_cast<unsigned>(clientPort));
    }
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, timer, retransmits, uid, timeout;
        ServerSocketRow row;
        fields >> slot >> from >> to >> row.state >> row.queues >> timer >> retransmits >> uid >>
            timeout >> row.inode;
        if (from == local && to == remote) return row;
    }
    return std::nullopt;
}

// The server has taken the connection from `clientPort` to `serverPort` out of its queue. The
// kernel's socket table gives the server's side an inode only while a process holds it: 0 while
// it is queued (established, or still in its handshake), and 0 again once the server closed it,
// which then leaves the established state.
bool AcceptedByTheServer(std::uint16_t serverPort, std::uint16_t clientPort) {
    const auto row = FindServerSocket(serverPort, clientPort);
    if (!row) return false;
    const bool queued = row->state == "01" || row->state == "03";  // established, SYN received
    return row->inode != "0" || !queued;
}

// A thread of the process sleeps in epoll_wait: the server's thread has run every handler it
// had and waits for the next event (its event loop only sleeps with nothing left to run).
bool ServerThreadIdle(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        // The system call a sleeping thread is in: epoll_wait, epoll_pwait or epoll_pwait2.
        std::ifstream syscall(task.path() / "syscall");
        long number = -1;
        if (syscall >> number) {
            if (number == 232 || number == 281 || number == 441) return true;
            continue;
        }
        // Without the right to read that (a stricter ptrace scope): where the kernel sleeps.
        std::ifstream wchan(task.path() / "wchan");
        std::string where;
        if (std::getline(wchan, where) && where.find("ep_poll") != std::string::npos) return true;
    }
    return false;
}

// Polls (bounded) until `done`.
bool PollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + bounded;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the kernel holds unread for the server's socket on `serverPort` connected to `clientPort`:
// bytes received (clientPort 0, the listening socket: connections waiting to be accepted); -1
// when there is no such socket.
long UnreadByTheServer(std::uint16_t serverPort, std::uint16_t clientPort) {
    const auto row = FindServerSocket(serverPort, clientPort);
    if (!row) return -1;
    return std::stol(row->queues.substr(row->queues.find(':') + 1), nullptr, 16);
}

TEST_F(LoopbackServer, AnswersAWholeRequestThatArrivedWhileTheServerWasBehindAFlood) {
    // The server falls behind (its one thread is held by a route) while more slow connections
    // than it holds queue up, and then the browser's whole request arrives on a connection it has
    // taken in. Taking in the queue must make room without closing the browser's connection,
    // although it has waited longest of all: its request is there whole.
    ServerLimits limits;
    limits.maxConnections = 4;
    server.SetLimits(limits);
    std::promise<void> holding;
    // Opened once; on any way out of the test at the latest, so the server's thread is let go.
    struct Gate {
        std::promise<void> opened;
        std::shared_future<void> passage = opened.get_future().share();
        bool open = false;
        void Open() {
            if (!open) opened.set_value();
            open = true;
        }
        ~Gate() { Open(); }
    } release;
    const std::string browserTarget = "?code=browser&state=s";
    Start(Recorder([&, passage = release.passage](const Seen& seen) {
        if (seen.path == "hold") {
            holding.set_value();
            passage.wait_for(bounded);
        }
    }));

    const std::string fragment = "GET /slow HTTP/1.1\r\nHo";
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    const auto openSlow = [&] {
        slow.push_back(std::make_unique<LoopbackClient>(port));
        return !slow.back()->error() && slow.back()->Write(fragment);
    };
    // Taken in in the order they come: the browser (nothing sent yet), two slow connections and
    // the holder fill the server's four places, and the browser has waited longest.
    LoopbackClient browser(port);
    ASSERT_FALSE(browser.error()) << browser.error().message();
    ASSERT_TRUE(openSlow() && openSlow());
    LoopbackClient holder(port);
    ASSERT_TRUE(holder.Write(Get("/hold")));
    ASSERT_EQ(holding.get_future().wait_for(bounded), std::future_status::ready);

    // While the server is held: more slow connections than it holds wait to be accepted, then the
    // browser's whole request arrives, after them.
    constexpr long queued = 6;
    for (long i = 0; i < queued; ++i) ASSERT_TRUE(openSlow()) << i;
    ASSERT_TRUE(PollUntil([&] { return UnreadByTheServer(port, 0) == queued; }))
        << "the slow connections are not all waiting to be accepted";
    const std::string request = Get("/" + browserTarget);
    ASSERT_TRUE(browser.Write(request));
    ASSERT_TRUE(PollUntil([&] {
        return UnreadByTheServer(port, browser.LocalPort()) == static_cast<long>(request.size());
    })) << "the browser's request has not reached the server's socket";
    release.Open();

    const auto answer = browser.ReadResponse();
    ASSERT_TRUE(answer.has_value())
        << "the browser's whole request was closed unanswered: " << browser.error().message();
    ExpectFixedPage(answer);
    const auto seen = Requests();
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [&](const Seen& s) { return s.path == browserTarget; }),
              1);
    // The flood defence still works: the slow connections that waited longest made room.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slow[i]->ReadToEnd(), "");
        EXPECT_NE(slow[i]->error(), boost::beast::error::timeout) << "still held";
    }
}

TEST(LoopbackServerDescriptors, KeepsTheRedirectThatTookTheLastDescriptorUntilItsRequestArrives) {
    // The redirect's connection takes the process's last descriptor, so the next accept fails
    // although no connection is queued. That failure must not close the redirect: its request
    // arrives only after the server has accepted it and gone back to waiting.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor exchange(
        ioc, {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(0)});
    Child child(VK_DESCRIPTOR_CHILD,
                {"exhausted", std::to_string(exchange.local_endpoint().port())});
    ASSERT_GT(child.pid, 0);
    const std::uint16_t childPort = ServerPortOf(child);
    ASSERT_NE(childPort, 0);

    LoopbackClient redirect(childPort, bounded);
    ASSERT_FALSE(redirect.error()) << redirect.error().message();
    ASSERT_TRUE(PollUntil([&] { return AcceptedByTheServer(childPort, redirect.LocalPort()); }))
        << "the server did not accept the connection";
    ASSERT_TRUE(PollUntil([&] { return ServerThreadIdle(child.pid); }))
        << "the server's thread did not go back to waiting";

    ASSERT_TRUE(redirect.Write(Get("/?code=late&state=s")));
    const auto answer = redirect.ReadResponse();
    ASSERT_TRUE(answer.has_value()) << "the redirect was closed: " << redirect.error().message();
    EXPECT_EQ(answer->result_int(), 200);
    ASSERT_EQ(child.ReadLine(bounded), "routed late ok") << child.Finish();
    boost::asio::ip::tcp::socket routeConnection(ioc);
    exchange.accept(routeConnection);
    std::string carried;
    boost::system::error_code ec;
    boost::asio::read_until(routeConnection, boost::asio::dynamic_buffer(carried), '\n', ec);
    EXPECT_EQ(carried, "late\n");
    EXPECT_EQ(child.Finish(), 0);
}

TEST(LoopbackServerDescriptors, TakesItsSpareDescriptorsBackForTheNextRedirect) {
    // The process stays out of descriptors: whatever the server frees, the rest of the process
    // takes, unless the server takes it back for its spares first. A second login's redirect
    // must find both spares again: one to accept the browser, one for the code exchange.
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor exchange(
        ioc, {boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(0)});
    Child child(VK_DESCRIPTOR_CHILD,
                {"exhausted", std::to_string(exchange.local_endpoint().port()), "2"});
    ASSERT_GT(child.pid, 0);
    const std::uint16_t childPort = ServerPortOf(child);
    ASSERT_NE(childPort, 0);

    for (const char* name : {"first", "second"}) {
        const std::string code = name;
        SCOPED_TRACE(code);
        if (code == "second") {
            // The first redirect's connection is over; the child waits for the server to hold
            // its spares again, then takes every descriptor still free.
            ASSERT_EQ(write(child.in, "next\n", 5), 5);
            ASSERT_EQ(child.ReadLine(bounded), "spares held") << child.Finish();
        }
        LoopbackClient redirect(childPort, bounded);
        ASSERT_FALSE(redirect.error()) << redirect.error().message();
        ASSERT_TRUE(
            redirect.Write(Get("/?code=" + code + "&state=s", "1.1", "Connection: close\r\n")));
        const auto answer = redirect.ReadResponse();
        ASSERT_TRUE(answer.has_value()) << redirect.error().message();
        EXPECT_EQ(answer->result_int(), 200);
        EXPECT_EQ(redirect.ReadToEnd(), "");  // the server ended the connection

        ASSERT_EQ(child.ReadLine(bounded), "routed " + code + " ok") << child.Finish();
        boost::asio::ip::tcp::socket routeConnection(ioc);
        exchange.accept(routeConnection);
        std::string carried;
        boost::system::error_code ec;
        boost::asio::read_until(routeConnection, boost::asio::dynamic_buffer(carried), '\n', ec);
        EXPECT_EQ(carried, code + "\n");
    }
    EXPECT_EQ(child.Finish(), 0);
}

}  // namespace
}  // namespace mirlec::ztEngine
