#pragma once

// devhost started as the tests start it, by a stand-in test program (`devhost_parent`) that is
// then killed, as ctest kills a test program at its time-out.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../ChildProcess.hpp"

namespace vhost::testing {

// Whether the process has ended: gone, or a zombie waiting for its reaper (an orphan's reaper
// may be a process that never reaps).
inline bool ProcessEnded(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 1, 3) == " Z ";
}

// Polls (bounded) until the process has ended.
inline bool WaitUntilEnded(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!ProcessEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class KilledParent {
public:
    // Starts `devhost_parent devhost module script environment...`, reading what it and devhost
    // write.
    KilledParent(const std::string& parentProgram, const std::vector<std::string>& devhostArguments,
                 const std::vector<std::string>& environment = {}) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{parentProgram};
        argv.insert(argv.end(), devhostArguments.begin(), devhostArguments.end());
        argv.insert(argv.end(), environment.begin(), environment.end());
        parent_ = StartChild(argv, nullptr, {ends[1], ends[1]});
        ::close(ends[1]);
        out_ = ends[0];
    }

    ~KilledParent() {
        KillParent();
        // A devhost that outlived its parent (the fault these tests look for) must not outlive
        // the test too.
        if (devhost_ > 0 && !ProcessEnded(devhost_)) ::kill(devhost_, SIGKILL);
        if (out_ >= 0) ::close(out_);
    }

    KilledParent(const KilledParent&) = delete;
    KilledParent& operator=(const KilledParent&) = delete;

    bool Started() const { return parent_ > 0 && out_ >= 0; }
    // devhost's pid once its parent named it; 0 before.
    pid_t Devhost() const { return devhost_; }
    const std::string& Output() const { return output_; }

    // Reads until the parent has named devhost's pid; false at the bound or the output's end.
    // (devhost's transcript comes in blocks: its output is a pipe.)
    bool WaitForDevhost(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (devhost_ == 0) {
            if (!ReadSome(deadline)) return false;
        }
        return true;
    }

    // Kills the parent at once (no clean-up of its own can run) and reaps it.
    void KillParent() {
        if (parent_ <= 0) return;
        ::kill(parent_, SIGKILL);
        ::waitpid(parent_, nullptr, 0);
        parent_ = -1;
    }

    // Reads until the output ends: every process that could write it has ended or closed it.
    bool WaitForOutputEnd(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!ended_) {
            if (!ReadSome(deadline) && !ended_) return false;
        }
        return true;
    }

private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        if (ended_ || out_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{out_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        output_.append(buffer, static_cast<std::size_t>(n));
        // The parent's line "devhost <pid>", among devhost's own ("devhost: loading ...").
        for (std::size_t at = 0; devhost_ == 0;) {
            const std::size_t end = output_.find('\n', at);
            if (end == std::string::npos) break;
            if (output_.compare(at, 8, "devhost ") == 0)
                devhost_ = static_cast<pid_t>(std::atoi(output_.c_str() + at + 8));
            at = end + 1;
        }
        return true;
    }

    pid_t parent_ = -1;
    pid_t devhost_ = 0;
    int out_ = -1;
    bool ended_ = false;
    std::string output_;
};

}  // namespace vhost::testing
