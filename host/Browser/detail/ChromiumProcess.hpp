#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vhost::browser {

// Where the engine's DevTools endpoint listens: always 127.0.0.1.
struct DevToolsEndpoint {
    std::uint16_t port = 0;
    std::string path;  // "/devtools/browser/<id>"
};

// One headless Chromium child process with a folder of its own in the system's temporary folder:
// a fresh profile, its home folder (HOME), whose certificate database trusts the one authority
// asked for, if any, and its temporary folder (TMPDIR; the host's when the engine's socket would
// be too long a path under that one).
//
// The program is started with posix_spawn (an argument vector, no shell) in a process group of
// its own, so ending it also ends its helper processes. A keeper, a small child forked first in a
// group of its own and deaf to the signals that end a program (SIGINT, SIGTERM, SIGHUP), waits on
// a pipe only this process holds; when that pipe ends, however the host ended (exit, crash,
// Ctrl-C, SIGKILL), it kills the engine's group and removes the engine's folder, and the folder
// the engine made for its socket in the host's temporary folder when it kept that one. The group
// bears the id of the keeper's own child, which holds it while the keeper lives. The engine's
// standard error goes to a file in its folder, whose last lines explain a death. The destructor
// ends the group and removes the folder. Main-thread owned; DeathCause may be called from any
// thread.
class ChromiumProcess {
public:
    // Starts `program` with `extraArguments` after the fixed ones, trusting the authority of
    // `trustedCaPem` when it is not empty. Throws GS::GeneralException with the cause when the
    // folders or the trust store cannot be made or the program cannot be started.
    ChromiumProcess(const std::filesystem::path& program, std::vector<std::string> extraArguments,
                    const std::string& trustedCaPem, std::chrono::milliseconds timeout);
    ~ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // Polls the profile's DevToolsActivePort file until it names the endpoint. Throws
    // GS::GeneralException naming the program, with the cause and its last lines of standard
    // error, when the process ends first or the time-out passes.
    DevToolsEndpoint WaitForEndpoint(std::chrono::milliseconds timeout);

    pid_t Pid() const { return pid_; }
    // The engine's process group: its holder, the browser process and its helpers.
    pid_t ProcessGroup() const { return group_; }
    const std::filesystem::path& ProfileDir() const { return profileDir_; }

    // When the process has ended (waiting at most `grace` for it): "exited with status N" or
    // "killed by signal N (name)", followed by its last lines of standard error. Empty while it
    // still runs after the grace time.
    std::string DeathCause(std::chrono::milliseconds grace);

    // Ends the process group (SIGTERM, then SIGKILL after a short bound) and reaps the process.
    void Stop();

private:
    struct Ending {
        bool signaled = false;
        int code = 0;  // exit status or signal number
    };
    // Notes the process's ending without reaping it: the zombie keeps its id (and its group's)
    // reserved until Stop has ended the whole group.
    bool Ended();
    // Forks the keeper, which starts the group's holder; throws GS::GeneralException when it
    // cannot.
    void StartKeeper();
    // Closes the keeper's pipe and reaps the keeper once it has ended the group and removed the
    // folder.
    void EndKeeper();
    std::string LastErrorLines(std::size_t count) const;

    std::filesystem::path program_;
    std::filesystem::path workDir_;  // holds the folders below and the error file
    std::filesystem::path profileDir_;
    std::filesystem::path homeDir_;
    std::filesystem::path tempDir_;
    std::filesystem::path engineTempDir_;  // the engine's TMPDIR: tempDir_, or the host's
    std::filesystem::path errorFile_;
    pid_t pid_ = -1;
    pid_t keeper_ = -1;
    pid_t group_ = -1;     // the holder's id, which is the group's
    int keeperPipe_ = -1;  // the end the keeper waits on, held here only
    mutable std::mutex mutex_;
    std::optional<Ending> ending_;  // under mutex_
    bool reaped_ = false;           // under mutex_
};

}  // namespace vhost::browser
