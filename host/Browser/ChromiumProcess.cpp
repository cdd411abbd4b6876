#include "Browser/detail/ChromiumProcess.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/close_range.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "Browser/detail/NssTrustStore.hpp"
#include "GSRoot/GSException.hpp"

extern char** environ;

namespace vhost::browser {

namespace {

constexpr std::chrono::milliseconds kPollStep{20};

[[noreturn]] void Fail(const std::string& message) {
    throw GS::GeneralException(GS::UniString(message.c_str(), CC_UTF8));
}

std::filesystem::path MakeWorkDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "vhost-chromium-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("the browser engine's profile folder cannot be made: " +
             std::string(std::strerror(errno)));
    return pattern;
}

std::optional<DevToolsEndpoint> ReadEndpoint(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string portLine;
    std::string path;
    // The file is written whole with a final line break only after both lines are in.
    if (!std::getline(in, portLine) || !std::getline(in, path) || path.empty()) return {};
    char* end = nullptr;
    const unsigned long port = std::strtoul(portLine.c_str(), &end, 10);
    if (end == portLine.c_str() || *end != '\0' || port == 0 || port > 65535) return {};
    // A file read while it is written may hold part of the browser's id only.
    if (!path.starts_with("/devtools/browser/") || path.size() < 18 + 36) return {};
    return DevToolsEndpoint{static_cast<std::uint16_t>(port), path};
}

// The keeper's life after fork: only async-signal-safe calls. It waits for the end of the pipe
// that only the host holds, then kills its own process group, the engine's, itself included.
[[noreturn]] void KeepGroup(int hostEnd) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Nothing of the host stays open here: its output pipes must end when the host ends.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
    if (hostEnd != 3) {
        ::dup2(hostEnd, 3);
        hostEnd = 3;
    }
    ::close_range(4, ~0U, 0);
    char byte;
    while (::read(hostEnd, &byte, 1) != 0) {
        if (errno != EINTR) break;
    }
    ::kill(0, SIGKILL);
    ::_exit(0);
}

}  // namespace

ChromiumProcess::ChromiumProcess(const std::filesystem::path& program,
                                 std::vector<std::string> extraArguments,
                                 const std::string& trustedCaPem, std::chrono::milliseconds timeout)
    : program_(program),
      workDir_(MakeWorkDir()),
      profileDir_(workDir_ / "profile"),
      homeDir_(workDir_ / "home"),
      errorFile_(workDir_ / "stderr") {
    std::error_code ec;
    std::filesystem::create_directory(profileDir_, ec);
    if (!ec) std::filesystem::create_directory(homeDir_, ec);
    if (ec) {
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's profile folder cannot be made: " + ec.message());
    }
    if (!trustedCaPem.empty()) {
        try {
            CreateNssTrustStore(homeDir_, trustedCaPem, timeout);
        } catch (...) {
            std::filesystem::remove_all(workDir_, ec);
            throw;
        }
    }
    // The engine's environment: ours, with its own home folder.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "HOME=", 5) != 0) environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + homeDir_.string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {program.string(),
                                          "--headless",
                                          "--no-sandbox",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--remote-debugging-address=127.0.0.1",
                                          "--remote-debugging-port=0",
                                          "--user-data-dir=" + profileDir_.string()};
    for (std::string& argument : extraArguments) arguments.push_back(std::move(argument));
    arguments.push_back("about:blank");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Not close-on-exec: the engine writes its standard error there.
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    StartKeeper();
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The keeper's process group: ending it ends the renderer and helper processes too.
    posix_spawnattr_setpgroup(&attributes, keeper_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        pid_ = -1;
        EndKeeper();
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine " + program.string() +
             " cannot be started: " + std::strerror(error));
    }
}

void ChromiumProcess::StartKeeper() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        const std::string cause = std::strerror(errno);
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's keeper cannot be started: " + cause);
    }
    const pid_t keeper = ::fork();
    if (keeper == 0) {
        ::close(ends[1]);
        ::setpgid(0, 0);
        KeepGroup(ends[0]);
    }
    const int forkError = errno;
    ::close(ends[0]);
    if (keeper < 0) {
        ::close(ends[1]);
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's keeper cannot be started: " +
             std::string(std::strerror(forkError)));
    }
    // Set here too, so the group exists before the engine is spawned into it, whichever of the
    // two runs first.
    ::setpgid(keeper, keeper);
    keeper_ = keeper;
    keeperPipe_ = ends[1];
}

void ChromiumProcess::EndKeeper() {
    if (keeper_ <= 0) return;
    ::kill(keeper_, SIGKILL);
    while (::waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(keeperPipe_);
    keeper_ = -1;
    keeperPipe_ = -1;
}

ChromiumProcess::~ChromiumProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(workDir_, ec);
}

DevToolsEndpoint ChromiumProcess::WaitForEndpoint(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::filesystem::path file = profileDir_ / "DevToolsActivePort";
    for (;;) {
        if (std::optional<DevToolsEndpoint> endpoint = ReadEndpoint(file)) return *endpoint;
        const std::string cause = DeathCause(std::chrono::milliseconds(0));
        if (!cause.empty())
            Fail("the browser engine " + program_.string() + " ended before it listened: " + cause);
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail("the browser engine " + program_.string() +
                 " did not name its DevTools port within " + std::to_string(timeout.count()) +
                 " ms" + LastErrorLines(5));
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

bool ChromiumProcess::Ended() {
    if (ending_ || pid_ <= 0) return true;
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return true;  // not our child any more: nothing left to wait for
    if (info.si_pid != pid_) return false;
    ending_ = Ending{info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED, info.si_status};
    return true;
}

std::string ChromiumProcess::DeathCause(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (Ended()) break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return {};
        std::this_thread::sleep_for(kPollStep);
    }
    std::ostringstream cause;
    {
        std::lock_guard lock(mutex_);
        if (!ending_) {
            cause << "ended";
        } else if (ending_->signaled) {
            const char* name = sigabbrev_np(ending_->code);
            cause << "killed by signal " << ending_->code << " (SIG" << (name ? name : "?") << ")";
        } else {
            cause << "exited with status " << ending_->code;
        }
    }
    return cause.str() + LastErrorLines(5);
}

std::string ChromiumProcess::LastErrorLines(std::size_t count) const {
    std::ifstream in(errorFile_);
    std::deque<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        lines.push_back(line.substr(0, 300));
        if (lines.size() > count) lines.pop_front();
    }
    if (lines.empty()) return {};
    std::string text = "; last error output:";
    for (const std::string& kept : lines) text += "\n  " + kept;
    return text;
}

void ChromiumProcess::Stop() {
    std::lock_guard lock(mutex_);
    if (pid_ <= 0 || reaped_) return;
    if (!Ended()) {
        ::kill(-keeper_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!Ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kPollStep);
    }
    // The group goes whole (helpers that outlived the browser process too, and the keeper) while
    // the unreaped keeper still holds the group's id.
    ::kill(-keeper_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    EndKeeper();
    reaped_ = true;
}

}  // namespace vhost::browser
