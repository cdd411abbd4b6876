#pragma once

// A child process for tests: spawned with an argument vector (no shell), its standard input
// and output on pipes, every wait bounded.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vessik::cloud::testing {

class ChildProcess {
public:
    // Starts `argv[0]` (looked up in PATH) with `argv`; standard error goes to /dev/null
    // unless keepStderr. Throws std::runtime_error when it cannot start.
    explicit ChildProcess(const std::vector<std::string>& argv, bool keepStderr = false);
    ~ChildProcess();  // kills and reaps a child still running

    // The next line of standard output (without its line end); nothing on end or time-out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything up to the end of standard output; nothing on time-out.
    std::optional<std::string> ReadAll(std::chrono::milliseconds timeout);
    void CloseStdin();
    void Signal(int signal);
    // The exit status (or 128 + signal); nothing on time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Whether `program` can be found in PATH.
    static bool Available(const std::string& program);

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    bool eof_ = false;
    std::string pending_;
    std::optional<int> status_;
};

}  // namespace vessik::cloud::testing
