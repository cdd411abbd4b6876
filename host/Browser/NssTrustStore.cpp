/*
 * Builds an NSS certificate database under a given home folder that trusts one CA, and nothing
 * else, for TLS server certificates. It writes the CA's PEM to a new file, then runs certutil
 * twice in order: first to create an SQL-format database with no password, then to add that CA to
 * it. Each run is spawned directly with no shell, with its input from /dev/null and its output and
 * errors appended to one log file. The run is polled until it exits or its time-out passes. Any
 * failure becomes a GS::GeneralException carrying the cause.
 */
#include "Browser/detail/NssTrustStore.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Browser/detail/EngineLimits.hpp"
#include "GSRoot/GSException.hpp"

extern char** environ;

namespace vhost::browser {

namespace {

constexpr const char* kCertutil = "/usr/bin/certutil";

[[noreturn]] void Fail(const std::string& message) {
    throw GS::GeneralException(
        GS::UniString("the browser engine's trust store: " + message, CC_UTF8));
}

// Runs certutil with `arguments`, its output to `log`; answers its exit status.
void RunCertutil(std::vector<std::string> arguments, const std::filesystem::path& log,
                 std::chrono::milliseconds timeout) {
    // argv[0] becomes the program path, so arguments[1] used in the failure message below is
    // certutil's command flag, such as "-N" or "-A".
    arguments.insert(arguments.begin(), kCertutil);
    std::vector<char*> argv;
    // argv points into the strings of this by-value copy, which outlives posix_spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Standard error is sent to the same log as standard output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Keeps the host's other open descriptors out of certutil.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, not errno, hence strerror(error).
    const int error = posix_spawn(&pid, kCertutil, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Fail(std::string(kCertutil) + " cannot be started (" + std::strerror(error) +
             "; Debian package libnss3-tools)");
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // Polls every 10 ms, retrying on EINTR, so a hung certutil can be bounded by the deadline.
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) break;
        if (got < 0 && errno != EINTR) Fail("lost certutil: " + std::string(std::strerror(errno)));
        // On time-out the child is killed and then reaped, so no zombie is left before throwing.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            Fail("certutil did not finish " + Within(timeout));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A nonzero exit or a death by signal both fail. The log is shared by both runs, so its first
    // 500 characters may start with the earlier run's output.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::ostringstream output;
        output << in.rdbuf();
        Fail("certutil " + arguments[1] + " failed: " + output.str().substr(0, 500));
    }
}

}  // namespace

void CreateNssTrustStore(const std::filesystem::path& home, const std::string& caPem,
                         std::chrono::milliseconds timeout) {
    // The per-user NSS database location under HOME.
    const std::filesystem::path database = home / ".pki" / "nssdb";
    std::error_code ec;
    std::filesystem::create_directories(database, ec);
    if (ec) Fail("cannot make " + database.string() + ": " + ec.message());
    const std::filesystem::path caFile = home / "trusted-ca.pem";
    {
        // O_EXCL makes this fail if the file already exists, so an existing file is never reused
        // or overwritten.
        const int fd = ::open(caFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) Fail("cannot write the CA file: " + std::string(std::strerror(errno)));
        const ssize_t written = ::write(fd, caPem.data(), caPem.size());
        ::close(fd);
        // A short or failed write is treated as failure, since certutil would read a truncated CA.
        if (written != static_cast<ssize_t>(caPem.size())) Fail("cannot write the CA file");
    }
    // The "sql:" prefix selects NSS's SQLite database format.
    const std::string db = "sql:" + database.string();
    const std::filesystem::path log = home / "certutil.log";
    // The database must exist before -A can add to it. --empty-password avoids a prompt, since
    // standard input is /dev/null.
    RunCertutil({"-N", "-d", db, "--empty-password"}, log, timeout);
    // "C,,": a CA trusted to issue TLS server certificates, and nothing else.
    RunCertutil({"-A", "-d", db, "-n", "vhost run CA", "-t", "C,,", "-i", caFile.string()}, log,
                timeout);
}

}  // namespace vhost::browser
