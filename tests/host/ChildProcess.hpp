#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vhost::testing {

// Where a started child's standard output and error go: a descriptor of this process, or -1 to
// share this process's own.
struct ChildFiles {
    int out = -1;
    int err = -1;
};

// Starts the program (no shell; a name without '/' is looked up in PATH) with `environment`
// (this process's when null) and answers its pid, or -1 with errno set when it could not start.
// The child ends with this process: a test program that ends first (ctest's time-out, a kill)
// must not leave devhost, and the browser engine devhost keeps, running behind it. The kernel
// sends the signal when the thread that started the child ends, so start children from a
// thread that outlives them (the test's own).
inline pid_t StartChild(const std::vector<std::string>& argv,
                        const std::vector<std::string>* environment = nullptr,
                        ChildFiles files = {}) {
    if (argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::string rest = path != nullptr ? path : "/usr/bin:/bin";
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string folder = rest.substr(0, colon);
            const std::string candidate = (folder.empty() ? "." : folder) + "/" + argv[0];
            if (::access(candidate.c_str(), X_OK) == 0) {
                program = candidate;
                break;
            }
            rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (environment != nullptr) {
        for (const std::string& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }
    char* const* envp = environment != nullptr ? env.data() : environ;

    // The child writes why it could not start here; a successful exec closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        int error = 0;
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) error = errno;
        // The parent may have ended before the line above took effect.
        if (error == 0 && ::getppid() != parent) ::_exit(127);
        if (error == 0 && files.out >= 0 && ::dup2(files.out, STDOUT_FILENO) < 0) error = errno;
        if (error == 0 && files.err >= 0 && ::dup2(files.err, STDERR_FILENO) < 0) error = errno;
        if (error == 0) {
            // Nothing else of the test's stays open in the program (the pipes it reads to an end).
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(program.c_str(), args.data(), envp);
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        errno = forkError;
        return -1;
    }
    int error = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        errno = error;
        return -1;
    }
    return pid;
}

struct ChildResult {
    int exitCode = -1;      // -1: not started, killed or ended by a signal
    bool timedOut = false;  // killed at the time-out
    std::string out;        // what the child wrote (see ChildOutput)
};

enum class ChildOutput { StdoutAndStderr, StdoutOnly };

// Runs the program (found on PATH, no shell) and collects its output; kills it at the time-out.
inline ChildResult RunChild(const std::vector<std::string>& argv,
                            std::chrono::seconds timeout = std::chrono::seconds(60),
                            ChildOutput collect = ChildOutput::StdoutAndStderr) {
    ChildResult result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    const pid_t pid =
        StartChild(argv, nullptr, {fds[1], collect == ChildOutput::StdoutAndStderr ? fds[1] : -1});
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        pollfd fd{fds[0], POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace vhost::testing
