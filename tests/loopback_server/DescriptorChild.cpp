// A child process whose server runs out of descriptors (the limit is process-wide).
//
// Without arguments (the plain back-off): the server keeps no spare descriptors, so every
// accept fails with "too many open files" until the child frees them. Protocol on stdout:
// "port <n>" once the descriptors are used up; after four failed accepts it frees them and
// writes "failures <errno>... delays <ms>... gaps <ms>...": the error of each failed accept, the
// wait the server chose after it, and the time between one failure and the next. Then it
// serves until its stdin closes.
//
// With "exhausted <port> [count]": the server keeps its spare descriptors and the child uses up
// every other one. Its route, like the login's, opens a connection of its own: to
// 127.0.0.1:<port>, where it writes the "code" of the request and a newline. It writes
// "port <n>" once the descriptors are used up, then for each of the first `count` requests with a
// code (1 when not given) "routed <code> ok" (or the connection's error). Between two of them it
// waits for a line on its stdin (the connection before is closed by then), waits until the
// server holds every descriptor it freed again, writes "spares held" (or, when they are still
// free after ten seconds, "spares missing <n>"), and uses up again whatever is free, as the
// rest of a busy process would. Then it serves until its stdin closes.
//
// Exit codes other than 0 say which step failed.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ztEngine/zTserverImpl.hpp"

using namespace std::chrono;
using namespace mirlec::ztEngine;

namespace {

bool LowerDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 128);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Takes every descriptor left; empty when something other than the limit stopped it.
std::optional<std::vector<int>> UseUpDescriptors() {
    std::vector<int> fillers;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) fillers.push_back(fd);
    if (errno != EMFILE) return std::nullopt;
    return fillers;
}

void WaitForStdinToClose() {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

// How many descriptors below the limit are open; probing needs no descriptor of its own.
long OpenDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    long open = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur; ++fd)
        if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    return open;
}

// Waits until every descriptor below the limit is open again, at most ten seconds; answers how
// many are still free.
long WaitUntilNoneIsFree() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    const auto deadline = steady_clock::now() + seconds(10);
    long free = static_cast<long>(limit.rlim_cur) - OpenDescriptors();
    while (free > 0 && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
        free = static_cast<long>(limit.rlim_cur) - OpenDescriptors();
    }
    return free;
}

bool ReadLineFromStdin() {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) == 1)
        if (byte == '\n') return true;
    return false;
}

int Exhausted(std::uint16_t exchangePort, int count) {
    if (!LowerDescriptorLimit()) return 2;
    // Made now: the route must not need more than the one connection it opens.
    boost::asio::io_context ioc;
    { boost::asio::ip::tcp::socket warm(ioc); }  // sets up its reactor
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> routed;

    zTserverImpl server("id.example.test");
    server.serverSettings = std::make_unique<ServerSettings>(ServerSettings{1, 0, 0});
    const auto route = [&](const IRoutedHttpRequest& request) {
        const auto query = request.GetQuery();
        const auto code = query.find("code");
        if (code == query.end()) return;
        boost::system::error_code ec;
        {
            boost::asio::ip::tcp::socket exchange(ioc);
            exchange.connect({boost::asio::ip::address_v4::loopback(), exchangePort}, ec);
            if (!ec) boost::asio::write(exchange, boost::asio::buffer(code->second + "\n"), ec);
        }
        std::lock_guard lock(mutex);
        routed.push_back(code->second + (ec ? " " + ec.message() : " ok"));
        changed.notify_all();
    };
    if (!server.StartServer(nullptr, std::make_shared<RouteCallback>(route))) return 3;
    const auto listening = server.WaitUntilListening(seconds(10));
    if (!listening) return 3;

    auto fillers = UseUpDescriptors();
    if (!fillers) return 4;
    std::printf("port %u\n", static_cast<unsigned>(listening->port));
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (!ReadLineFromStdin()) return 6;
            const long free = WaitUntilNoneIsFree();
            if (free == 0) {
                std::printf("spares held\n");
            } else {
                std::printf("spares missing %ld\n", free);
            }
            std::fflush(stdout);
            const auto more = UseUpDescriptors();
            if (!more) return 4;
            fillers->insert(fillers->end(), more->begin(), more->end());
        }
        std::string line;
        {
            std::unique_lock lock(mutex);
            const auto index = static_cast<std::size_t>(i);
            if (!changed.wait_for(lock, seconds(60), [&] { return routed.size() > index; }))
                return 5;
            line = routed[index];
        }
        std::printf("routed %s\n", line.c_str());
        std::fflush(stdout);
    }
    for (const int fd : *fillers) close(fd);

    WaitForStdinToClose();
    server.StopServer();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "exhausted") {
        return Exhausted(static_cast<std::uint16_t>(std::stoi(argv[2])),
                         argc == 4 ? std::stoi(argv[3]) : 1);
    }
    if (!LowerDescriptorLimit()) return 2;

    struct Failure {
        steady_clock::time_point at;
        int error;
        milliseconds retryIn;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Failure> failures;

    zTserverImpl server("id.example.test");
    server.serverSettings = std::make_unique<ServerSettings>(ServerSettings{1, 0, 0});
    ServerLimits limits;
    limits.spareDescriptors = false;
    server.SetLimits(limits);
    server.SetAcceptFailureHook([&](const boost::system::error_code& ec, milliseconds retryIn) {
        std::lock_guard lock(mutex);
        failures.push_back({steady_clock::now(), ec.value(), retryIn});
        changed.notify_all();
    });
    if (!server.StartServer(nullptr, std::make_shared<RouteCallback>([](const auto&) {}))) return 3;
    const auto listening = server.WaitUntilListening(seconds(10));
    if (!listening) return 3;

    const auto fillers = UseUpDescriptors();
    if (!fillers) return 4;
    std::printf("port %u\n", static_cast<unsigned>(listening->port));
    std::fflush(stdout);

    std::vector<Failure> seen;
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, seconds(20), [&] { return failures.size() >= 4; })) return 5;
        seen.assign(failures.begin(), failures.begin() + 4);
    }
    for (const int fd : *fillers) close(fd);

    std::printf("failures");
    for (const Failure& f : seen) std::printf(" %d", f.error);
    std::printf(" delays");
    for (const Failure& f : seen) std::printf(" %lld", static_cast<long long>(f.retryIn.count()));
    std::printf(" gaps");
    for (std::size_t i = 1; i < seen.size(); ++i)
        std::printf(" %lld", static_cast<long long>(
                                 duration_cast<milliseconds>(seen[i].at - seen[i - 1].at).count()));
    std::printf("\n");
    std::fflush(stdout);

    WaitForStdinToClose();
    server.StopServer();
    return 0;
}
