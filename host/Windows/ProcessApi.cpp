/*
 * Runs programs as child processes through posix_spawn and lets callers wait on them together with
 * events, by giving each object a descriptor poll can watch: a pidfd for a process, an eventfd for
 * an event. Handles come from vhost::kernel::Make and are looked up again through Of or Any, so a
 * handle must stay open while these calls use it. A child's exit status is collected at most once
 * by Reap and cached in its object (ended, exitCode), which waits, GetExitCodeProcess and
 * TerminateProcess all read.
 */
#include "Windows/ProcessApi.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "Host/detail/HostLog.hpp"
#include "Windows/detail/KernelObject.hpp"

// The process's environment, handed unchanged to every child; the environment argument of
// CreateProcessW is not used.
extern char** environ;

namespace {

using vhost::kernel::Fail;
using vhost::kernel::Object;

// A descriptor for the child that becomes readable when it ends, which lets poll wait on processes
// and events alike; -1 on failure.
int PidFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Reaps an ended child once; true when the process has ended.
bool Reap(Object& process, bool block) {
    // Once reaped, waitpid can no longer report this child, so the cached code answers from then
    // on.
    if (process.ended) return true;
    int status = 0;
    // Without blocking, waitpid returns 0 for a child still running, which is not the pid, so the
    // answer is false.
    const pid_t got = waitpid(process.pid, &status, block ? 0 : WNOHANG);
    if (got != process.pid) return false;
    process.ended = true;
    // A child ended by a signal gets 128 plus the signal's number: killed by SIGKILL (9), its code
    // is 137.
    process.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

}  // namespace

namespace vhost {

// 2n backslashes before a quote give n backslashes and toggle quoting, 2n+1 give n backslashes and
// a literal quote, and a doubled quote inside quotes gives one quote. For example prog a\\\"b "c
// d" splits into prog, a\"b and c d. The program's name is always pushed, so an empty line gives
// one empty string.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    // The program's name: up to the closing quote when it starts with one, else up to a blank.
    std::string program;
    // Backslashes have no special meaning in the program's name, and an unclosed quote takes the
    // rest of the line.
    if (i < n && commandLine[i] == '"') {
        ++i;
        while (i < n && commandLine[i] != '"') program += commandLine[i++];
        if (i < n) ++i;
    } else {
        while (i < n && commandLine[i] != ' ' && commandLine[i] != '\t')
            program += commandLine[i++];
    }
    arguments.push_back(program);
    for (;;) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
        // Blanks between arguments are skipped first, so trailing blanks add no empty argument.
        if (i >= n) break;
        std::string argument;
        // Blanks end an argument only outside quotes; a quoted part may sit mid-argument, so a"b
        // c"d gives ab cd.
        bool quoted = false;
        while (i < n && (quoted || (commandLine[i] != ' ' && commandLine[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < n && commandLine[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && commandLine[i] == '"') {
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    argument += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes not followed by a quote stay as written, so a\\b keeps both.
                argument.append(backslashes, '\\');
                // A blank outside quotes is not taken; i stops on it and the outer loop ends the
                // argument there.
                if (i < n && (quoted || (commandLine[i] != ' ' && commandLine[i] != '\t')))
                    argument += commandLine[i++];
            }
        }
        // An argument written as just "" is pushed as an empty string.
        arguments.push_back(argument);
    }
    return arguments;
}

}  // namespace vhost

// Only the application name, command line and process information are used; the other parameters
// are ignored.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCWSTR, STARTUPINFOW*,
                    PROCESS_INFORMATION* processInformation) {
    // Only an absolute program path: nothing is looked up on the search path.
    if (applicationName == nullptr || applicationName[0] != '/' || processInformation == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Checked before the program is looked at, so an injected failure reports ERROR_GEN_FAILURE
    // even for a missing program.
    if (vhost::TakeInjectedFailure("CreateProcessW") != NoError) return Fail(ERROR_GEN_FAILURE);
    // A missing file and one the real user may not execute both report ERROR_FILE_NOT_FOUND.
    if (access(applicationName, X_OK) != 0) return Fail(ERROR_FILE_NOT_FOUND);

    // With no command line the application path itself is split to make the child's arguments.
    std::vector<std::string> arguments =
        vhost::SplitCommandLine(commandLine == nullptr ? applicationName : commandLine);
    // argv points into the strings of `arguments`, which must outlive posix_spawn; execve needs
    // the closing null.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child inherits the standard streams only.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, applicationName, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Every spawn error is reported as ERROR_FILE_NOT_FOUND.
    if (rc != 0) return Fail(ERROR_FILE_NOT_FOUND);
    const int fd = PidFd(pid);
    // Without a pidfd the child could not be waited on through a handle, so it is killed and
    // reaped here to leave no zombie.
    if (fd < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return Fail(ERROR_GEN_FAILURE);
    }
    // The handle holds the pidfd for poll and signals, and the pid for waitpid in Reap.
    processInformation->hProcess = vhost::kernel::Make(Object::Kind::Process, fd, pid);
    processInformation->hThread = nullptr;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = 0;
    return 1;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    // At most 64 objects, and waitAll is refused.
    if (count == 0 || count > 64 || objects == nullptr || waitAll) {
        Fail(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<Object*> waited;
    std::vector<pollfd> fds;
    for (DWORD i = 0; i < count; ++i) {
        Object* object = vhost::kernel::Any(objects[i]);
        // Files and tokens have no descriptor poll could wait on; a token's is -1.
        if (object == nullptr || object->kind == Object::Kind::File ||
            object->kind == Object::Kind::Token) {
            Fail(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // A reaped process answers at once, since waitpid no longer reports it; a lower index
        // still wins and handles after it go unchecked.
        if (object->kind == Object::Kind::Process && object->ended) return WAIT_OBJECT_0 + i;
        waited.push_back(object);
        // POLLIN: a pidfd turns readable when the child ends, an eventfd while its counter is
        // non-zero.
        fds.push_back({object->fd, POLLIN, 0});
    }
    // poll takes an int, so INFINITE becomes -1 (no limit) and longer times are cut to 0x7FFFFFFF
    // ms; 0 checks without waiting.
    const int timeout = milliseconds == INFINITE    ? -1
                        : milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF
                                                    : static_cast<int>(milliseconds);
    int ready = 0;
    // A signal interrupting poll restarts it with the full timeout.
    do {
        ready = poll(fds.data(), fds.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        Fail(ERROR_GEN_FAILURE);
        return WAIT_FAILED;
    }
    if (ready == 0) return WAIT_TIMEOUT;
    // The lowest signalled index wins; an event is only looked at, not read, so it stays set as a
    // manual-reset event must.
    for (DWORD i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        // The child has ended, so this blocking waitpid returns at once and records the exit code.
        if (waited[i]->kind == Object::Kind::Process) Reap(*waited[i], true);
        return WAIT_OBJECT_0 + i;
    }
    return WAIT_TIMEOUT;
}

// Never waits: a running child gives STILL_ACTIVE (259), one that called exit(3) gives 3.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    Object* object = vhost::kernel::Of(process, Object::Kind::Process);
    if (object == nullptr || exitCode == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    *exitCode = Reap(*object, false) ? static_cast<DWORD>(object->exitCode) : STILL_ACTIVE;
    return 1;
}

// The exit code asked for is not used: the child is killed with SIGKILL, so once reaped it reports
// 137.
BOOL TerminateProcess(HANDLE process, UInt32) {
    Object* object = vhost::kernel::Of(process, Object::Kind::Process);
    if (object == nullptr) return 0;
    if (object->ended) return Fail(ERROR_ACCESS_DENIED);
    // The pidfd names this very child, even if its id were reused.
    return syscall(SYS_pidfd_send_signal, object->fd, SIGKILL, nullptr, 0) == 0
               ? 1
               : Fail(ERROR_ACCESS_DENIED);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    // poll does not consume a signal, so an auto-reset event could not be built on it; only manual
    // reset is accepted.
    if (!manualReset) {
        Fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The counter starts at 1 for a set event; non-blocking so ResetEvent's reads stop once it is
    // 0 instead of blocking.
    const int fd = eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        Fail(ERROR_GEN_FAILURE);
        return nullptr;
    }
    return vhost::kernel::Make(Object::Kind::Event, fd);
}

BOOL SetEvent(HANDLE event) {
    Object* object = vhost::kernel::Of(event, Object::Kind::Event);
    if (object == nullptr) return 0;
    // Each write adds 1; any non-zero counter means set, so several sets need only one reset.
    const std::uint64_t one = 1;
    // A full counter is set already.
    return write(object->fd, &one, sizeof one) == sizeof one || errno == EAGAIN
               ? 1
               : Fail(ERROR_GEN_FAILURE);
}

BOOL ResetEvent(HANDLE event) {
    Object* object = vhost::kernel::Of(event, Object::Kind::Event);
    if (object == nullptr) return 0;
    std::uint64_t value = 0;
    // Each read returns the counter and sets it to 0; the loop ends when a read fails, leaving the
    // event unset, and that failure is not reported.
    while (read(object->fd, &value, sizeof value) == sizeof value) {
    }
    return 1;
}
