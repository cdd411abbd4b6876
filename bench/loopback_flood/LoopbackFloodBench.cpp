// Whether the login server still answers whole requests under a slow flood. The server runs
// in-process on 127.0.0.1 with its defaults (32 connections held, 10 s for a request head).
// First 20 whole requests are sent one after another with nothing else going on (the anchor);
// then 300 slow connections each send a request head that never ends, one 8-byte piece a
// second, and each one the server closes is opened again at once; under that flood the same 20
// whole requests are sent again. Prints, for both rounds, how many were answered, how many
// reached the route, and the median time from connecting to the whole answer, with the ratio
// of the medians. `--server-nice N` lowers the server thread's priority (a busy machine that
// puts the server behind); each request waits at most 10 s, and the run stops by itself.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ztEngine/zTserverImpl.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Milliseconds = std::chrono::duration<double, std::milli>;
using namespace std::chrono_literals;

constexpr int slowCount = 300;
constexpr std::size_t pieceBytes = 8;
constexpr auto pieceEvery = 1s;
constexpr int wholeCount = 20;
constexpr auto answerBound = 10s;
constexpr auto floodWarmUp = 3s;

// 300 connections on a thread of their own, each sending a head that never ends, reopened at
// once whenever the server closes it.
class SlowFlood {
public:
    explicit SlowFlood(std::uint16_t port) : endpoint(net::ip::address_v4::loopback(), port) {
        for (int i = 0; i < slowCount; ++i) Connection::Open(*this);
        thread = std::thread([this] { ioc.run(); });
    }
    ~SlowFlood() {
        ioc.stop();
        thread.join();
    }
    long Opened() const { return opened.load(); }
    long ClosedByTheServer() const { return closed.load(); }

private:
    struct Connection : std::enable_shared_from_this<Connection> {
        SlowFlood& flood;
        tcp::socket socket;
        net::steady_timer tick;
        std::size_t sent = 0;
        char sink[256];
        bool over = false;

        explicit Connection(SlowFlood& flood) : flood(flood), socket(flood.ioc), tick(flood.ioc) {}

        static void Open(SlowFlood& flood) {
            auto self = std::make_shared<Connection>(flood);
            self->socket.async_connect(flood.endpoint, [self](beast::error_code ec) {
                if (ec) {
                    // Refused or out of ports: try again soon rather than spin.
                    self->tick.expires_after(10ms);
                    self->tick.async_wait([self](beast::error_code) { Open(self->flood); });
                    return;
                }
                ++self->flood.opened;
                self->Watch();
                self->Send();
            });
        }

        // The next 8 bytes of "GET /slow HTTP/1.1\r\nX-Slow: aaaa…", which never ends.
        std::string Piece() {
            static const std::string start = "GET /slow HTTP/1.1\r\nX-Slow: ";
            std::string piece;
            for (std::size_t i = 0; i < pieceBytes; ++i, ++sent)
                piece += sent < start.size() ? start[sent] : 'a';
            return piece;
        }

        void Send() {
            auto piece = std::make_shared<std::string>(Piece());
            net::async_write(socket, net::buffer(*piece),
                             [self = shared_from_this(), piece](beast::error_code ec, std::size_t) {
                                 if (ec || self->over) return;
                                 self->tick.expires_after(pieceEvery);
                                 self->tick.async_wait([self](beast::error_code waited) {
                                     if (!waited && !self->over) self->Send();
                                 });
                             });
        }

        // The server never answers a head that does not end: anything read is its close.
        void Watch() {
            socket.async_read_some(net::buffer(sink),
                                   [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                       if (!ec) {
                                           self->Watch();
                                           return;
                                       }
                                       self->over = true;
                                       ++self->flood.closed;
                                       self->tick.cancel();
                                       beast::error_code ignored;
                                       self->socket.close(ignored);
                                       Open(self->flood);
                                   });
        }
    };

    net::io_context ioc{1};
    const tcp::endpoint endpoint;
    std::atomic<long> opened{0};
    std::atomic<long> closed{0};
    std::thread thread;
};

// One whole request, sent at once on a fresh connection as a browser sends its redirect: the
// time from connecting to the whole answer, or nothing when none came within the bound.
std::optional<Milliseconds> WholeRequest(std::uint16_t port, const std::string& code) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::flat_buffer buffer;
    http::response<http::string_body> answer;
    const std::string request =
        "GET /?code=" + code + "&state=s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    bool answered = false;
    const auto start = std::chrono::steady_clock::now();
    stream.expires_after(answerBound);
    stream.async_connect(
        tcp::endpoint(net::ip::address_v4::loopback(), port), [&](beast::error_code ec) {
            if (ec) return;
            net::async_write(
                stream, net::buffer(request), [&](beast::error_code written, std::size_t) {
                    if (written) return;
                    http::async_read(stream, buffer, answer,
                                     [&](beast::error_code read, std::size_t) {
                                         answered = !read && answer.result_int() == 200;
                                     });
                });
        });
    ioc.run();
    if (!answered) return std::nullopt;
    return Milliseconds(std::chrono::steady_clock::now() - start);
}

struct Round {
    int answered = 0;
    int routed = 0;
    double medianMs = 0;
};

class Routes {
public:
    explicit Routes(int serverNice) : serverNice(serverNice) {}
    void operator()(const mirlec::ztEngine::IRoutedHttpRequest& request) {
        std::lock_guard lock(mutex);
        if (!reniced && serverNice != 0) {
            // The route runs on the server's thread: lower that thread alone.
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), serverNice);
            reniced = true;
        }
        const auto query = request.GetQuery();
        if (const auto code = query.find("code"); code != query.end()) seen.insert(code->second);
    }
    bool Seen(const std::string& code) {
        std::lock_guard lock(mutex);
        return seen.count(code) > 0;
    }

private:
    const int serverNice;
    std::mutex mutex;
    bool reniced = false;
    std::set<std::string> seen;
};

Round WholeRequests(std::uint16_t port, Routes& routes, const std::string& name) {
    Round round;
    std::vector<double> times;
    for (int i = 0; i < wholeCount; ++i) {
        const std::string code = name + std::to_string(i);
        if (const auto took = WholeRequest(port, code)) {
            ++round.answered;
            times.push_back(took->count());
        }
        if (routes.Seen(code)) ++round.routed;
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        const std::size_t mid = times.size() / 2;
        round.medianMs = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
    }
    return round;
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int serverNice = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server-nice") == 0 && i + 1 < argc) {
            serverNice = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--server-nice N]\n", argv[0]);
            return 2;
        }
    }
    RaiseDescriptorLimit();

    mirlec::ztEngine::zTserverImpl server("id.example.test");
    server.serverSettings = std::make_unique<mirlec::ztEngine::ServerSettings>(
        mirlec::ztEngine::ServerSettings{1, 0, 524288});
    auto routes = std::make_shared<Routes>(serverNice);
    if (!server.StartServer(nullptr, std::make_shared<mirlec::ztEngine::RouteCallback>(
                                         [routes](const auto& request) { (*routes)(request); }))) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const auto listening = server.WaitUntilListening(10s);
    if (!listening) {
        std::fprintf(stderr, "the server does not listen\n");
        return 1;
    }
    const mirlec::ztEngine::ServerLimits limits = server.Limits();

    const Round alone = WholeRequests(listening->port, *routes, "alone");
    Round flooded;
    long opened = 0;
    long closed = 0;
    {
        SlowFlood flood(listening->port);
        std::this_thread::sleep_for(floodWarmUp);
        flooded = WholeRequests(listening->port, *routes, "flooded");
        opened = flood.Opened();
        closed = flood.ClosedByTheServer();
    }
    server.StopServer();

    std::printf(
        "loopback server, %d whole requests one after another (the server holds %zu "
        "connections%s)\n",
        wholeCount, limits.maxConnections,
        serverNice != 0 ? (", its thread at nice " + std::to_string(serverNice)).c_str() : "");
    std::printf("  alone (anchor):             %2d of %d answered, %2d routed, median %.2f ms\n",
                alone.answered, wholeCount, alone.routed, alone.medianMs);
    std::printf(
        "  under %d slow connections: %2d of %d answered, %2d routed, median %.2f ms "
        "(%.1fx the anchor)\n",
        slowCount, flooded.answered, wholeCount, flooded.routed, flooded.medianMs,
        alone.medianMs > 0 ? flooded.medianMs / alone.medianMs : 0.0);
    std::printf(
        "  the flood: %zu bytes a second each, %ld connections opened, %ld closed by the "
        "server\n",
        pieceBytes, opened, closed);
    return flooded.answered == wholeCount ? 0 : 1;
}
