#include "Browser/detail/ChromiumProcess.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/close_range.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "Browser/detail/EngineLimits.hpp"
#include "Browser/detail/NssTrustStore.hpp"
#include "GSRoot/GSException.hpp"

extern char** environ;

namespace vhost::browser {

namespace {

constexpr std::chrono::milliseconds kPollStep{20};
// Where the engine's process-singleton socket lies in its temporary folder; the profile holds a
// link of this name to it.
constexpr std::string_view kEngineSocketInTemporary =
    "/org.chromium.Chromium.XXXXXX/SingletonSocket";
constexpr const char* kSocketLink = "SingletonSocket";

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

// After fork, the keeper and the group's holder make only async-signal-safe calls (the host has
// threads): system calls, no allocation.

// Removes the folder's entries, then the folder (`parent` open, `name` in it); false when
// something is left.
bool RemoveTree(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
    if (depth > 64) return false;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    alignas(8) char entries[4096];
    // Entries removed while the folder is read may hide others from that reading: read it again
    // from its start until a reading finds nothing.
    for (int reading = 0; reading < 16; ++reading) {
        ::lseek(folder, 0, SEEK_SET);
        bool found = false;
        for (long got; (got = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* child = entry->d_name;
                if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0')))
                    continue;
                found = true;
                RemoveTree(folder, child, depth + 1);
            }
        }
        if (!found) break;
    }
    ::close(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void Pause(long milliseconds) {
    timespec wait{0, milliseconds * 1000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Standard input, output and error on /dev/null, every other descriptor closed but `keep`
// (moved to 3 when given): nothing of the host stays open here, so its output pipes end when the
// host ends.
int DetachDescriptors(int keep) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
    if (keep >= 0 && keep != 3) {
        ::dup2(keep, 3);
        keep = 3;
    }
    ::close_range(keep >= 0 ? 4 : 3, ~0U, 0);
    return keep;
}

void KillOwnGroup(int) {
    ::kill(0, SIGKILL);
}

// Removes the folder the engine made for its socket in its temporary folder: the one the profile's
// link `link` points into ("<temporary>/<folder>/SingletonSocket"), and only when that folder lies
// directly in `temporary`. Each engine has a folder of its own there; the link names this engine's.
void RemoveSocketFolder(const char* link, const char* temporary) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0) return;
    target[length] = '\0';
    char* socket = std::strrchr(target, '/');
    if (socket == nullptr || std::strcmp(socket + 1, kSocketLink) != 0) return;
    *socket = '\0';
    char* name = std::strrchr(target, '/');
    if (name == nullptr || name == target || name[1] == '\0' || name[1] == '.') return;
    *name++ = '\0';
    struct stat parent {};
    struct stat expected {};
    if (::stat(target, &parent) != 0 || ::stat(temporary, &expected) != 0 ||
        parent.st_dev != expected.st_dev || parent.st_ino != expected.st_ino)
        return;
    const int folder = ::open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    struct stat made {};
    if (::fstatat(folder, name, &made, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(made.st_mode)) {
        for (int attempt = 0; attempt < 250 && !RemoveTree(folder, name, 0); ++attempt) Pause(20);
    }
    ::close(folder);
}

// The holder of the engine's process group: the group bears its id, and it stays (a zombie at
// the end) until the keeper reaped it, so the id is never another's while the keeper may still
// signal it. Should the keeper die first, it ends the group itself.
[[noreturn]] void HoldGroup(pid_t keeper) {
    ::setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
        ::sigaction(signal, &ignore, nullptr);
    struct sigaction orphaned {};
    orphaned.sa_handler = KillOwnGroup;
    ::sigaction(SIGHUP, &orphaned, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::getppid() != keeper) KillOwnGroup(0);
    DetachDescriptors(-1);
    for (;;) ::pause();
}

// The keeper: in a group of its own (a terminal's Ctrl-C for the host's group passes it by) and
// deaf to the signals that end the host, it starts the group's holder and tells the host its id,
// then waits for the end of the pipe that only the host holds. Then, however the host ended, it
// kills the engine's group and removes the engine's folders: its socket's (`socketLink` names it)
// and its own.
[[noreturn]] void Keep(int hostEnd, int report, const char* folder, const char* socketLink,
                       const char* engineTemporary) {
    ::setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(signal, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const pid_t keeper = ::getpid();
    const pid_t holder = ::fork();
    if (holder == 0) HoldGroup(keeper);
    if (holder > 0) ::setpgid(holder, holder);  // the group exists before the host learns its id
    [[maybe_unused]] const ssize_t told = ::write(report, &holder, sizeof holder);
    if (holder < 0) ::_exit(1);
    hostEnd = DetachDescriptors(hostEnd);
    char byte;
    while (::read(hostEnd, &byte, 1) != 0) {
        if (errno != EINTR) break;
    }
    ::kill(-holder, SIGKILL);
    while (::waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
    }
    RemoveSocketFolder(socketLink, engineTemporary);
    // Killed processes may still be closing files in the folder: try again for a while.
    for (int attempt = 0; attempt < 250 && !RemoveTree(AT_FDCWD, folder, 0); ++attempt) Pause(20);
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
      tempDir_(workDir_ / "tmp"),
      errorFile_(workDir_ / "stderr") {
    std::error_code ec;
    std::filesystem::create_directory(profileDir_, ec);
    if (!ec) std::filesystem::create_directory(homeDir_, ec);
    if (!ec) std::filesystem::create_directory(tempDir_, ec);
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
    // The engine's environment: ours, with its own home and temporary folders, so that what it
    // leaves behind goes with its folder. The engine keeps a socket in its temporary folder,
    // whose address must fit a socket's: under a folder too deep for that, it keeps ours, and the
    // keeper removes what it makes there.
    const bool ownTemporary =
        tempDir_.string().size() + kEngineSocketInTemporary.size() < sizeof(sockaddr_un::sun_path);
    const char* hostTemporary = std::getenv("TMPDIR");
    engineTempDir_ = ownTemporary ? tempDir_
                     : hostTemporary != nullptr && *hostTemporary != '\0'
                         ? std::filesystem::path(hostTemporary)
                         : std::filesystem::path("/tmp");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const bool replaced = std::strncmp(*entry, "HOME=", 5) == 0 ||
                              (ownTemporary && std::strncmp(*entry, "TMPDIR=", 7) == 0);
        if (!replaced) environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + homeDir_.string());
    if (ownTemporary) environment.push_back("TMPDIR=" + tempDir_.string());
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
    // The holder's process group: ending it ends the renderer and helper processes too.
    posix_spawnattr_setpgroup(&attributes, group_);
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
    int lifeline[2];
    int report[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) {
        const std::string cause = std::strerror(errno);
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's keeper cannot be started: " + cause);
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const std::string cause = std::strerror(errno);
        ::close(lifeline[0]);
        ::close(lifeline[1]);
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's keeper cannot be started: " + cause);
    }
    const std::string folder = workDir_.string();
    const std::string socketLink = (profileDir_ / kSocketLink).string();
    const std::string engineTemporary = engineTempDir_.string();
    const pid_t keeper = ::fork();
    if (keeper == 0) {
        ::close(lifeline[1]);
        ::close(report[0]);
        Keep(lifeline[0], report[1], folder.c_str(), socketLink.c_str(), engineTemporary.c_str());
    }
    const int forkError = errno;
    ::close(lifeline[0]);
    ::close(report[1]);
    pid_t holder = -1;
    if (keeper > 0) {
        ssize_t got;
        do {
            got = ::read(report[0], &holder, sizeof holder);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof holder)) holder = -1;
    }
    ::close(report[0]);
    if (keeper < 0 || holder <= 0) {
        ::close(lifeline[1]);
        if (keeper > 0) {
            while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(workDir_, ec);
        Fail("the browser engine's keeper cannot be started: " +
             std::string(std::strerror(keeper < 0 ? forkError : EAGAIN)));
    }
    keeper_ = keeper;
    group_ = holder;
    keeperPipe_ = lifeline[1];
}

void ChromiumProcess::EndKeeper() {
    if (keeper_ <= 0) return;
    // Its pipe ends: the keeper ends the group, reaps its holder, removes the folder and exits.
    ::close(keeperPipe_);
    while (::waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
    }
    keeper_ = -1;
    group_ = -1;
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
            Fail("the browser engine " + program_.string() + " did not name its DevTools port " +
                 Within(timeout) + LastErrorLines(5));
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
        ::kill(-group_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!Ended() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kPollStep);
    }
    // The group goes whole (helpers that outlived the browser process too, and the holder) while
    // the holder, not reaped before the keeper ends, still reserves the group's id.
    ::kill(-group_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    EndKeeper();
    reaped_ = true;
}

}  // namespace vhost::browser
