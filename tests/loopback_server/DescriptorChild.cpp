// A child process for the accept back-off test: it serves with almost no descriptors left, so
// every accept fails with "too many open files" until it frees them.
//
// Protocol on stdout: "port <n>" once the descriptors are used up; after four failed accepts it
// frees them and writes "failures <errno>... delays <ms>... gaps <ms>...": the error of each
// failed accept, the wait the server chose after it, and the time between one failure and the
// next. Then it serves until its stdin closes. Exit codes other than 0 say which step failed.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "ztEngine/zTserverImpl.hpp"

using namespace std::chrono;
using namespace mirlec::ztEngine;

int main() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 128);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;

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
    server.SetAcceptFailureHook([&](const boost::system::error_code& ec, milliseconds retryIn) {
        std::lock_guard lock(mutex);
        failures.push_back({steady_clock::now(), ec.value(), retryIn});
        changed.notify_all();
    });
    if (!server.StartServer(nullptr, std::make_shared<RouteCallback>([](const auto&) {}))) return 3;
    const auto listening = server.WaitUntilListening(seconds(10));
    if (!listening) return 3;

    std::vector<int> fillers;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) fillers.push_back(fd);
    if (errno != EMFILE) return 4;
    std::printf("port %u\n", static_cast<unsigned>(listening->port));
    std::fflush(stdout);

    std::vector<Failure> seen;
    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, seconds(20), [&] { return failures.size() >= 4; })) return 5;
        seen.assign(failures.begin(), failures.begin() + 4);
    }
    for (const int fd : fillers) close(fd);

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

    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    server.StopServer();
    return 0;
}
