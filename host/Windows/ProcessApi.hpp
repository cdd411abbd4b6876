#pragma once

#include <string>
#include <vector>

#include "Windows/Handles.hpp"

// Starting a program and waiting for it, as Windows offers it, and the event objects a waiter
// can be woken by; on Windows the system's own. The stand-in never runs a shell and never looks
// a program up on the search path: CreateProcessW needs the program's absolute path as its
// application name, and the command line is split into the child's arguments by the Windows
// rules (CommandLineToArgvW's). A failure injected for "CreateProcessW" makes the start fail.

#ifndef _WIN32

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    UInt16 wShowWindow, cbReserved2;
    void* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the program; the child gets the arguments of `commandLine` (its first one names the
// program) and inherits no handle. hThread is null in the stand-in.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                    LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);

// Waits until the object is signalled (a process that ended, an event that is set) or the time
// (ms, or INFINITE) passes: WAIT_OBJECT_0 + index of the first signalled one, WAIT_TIMEOUT or
// WAIT_FAILED. Only waiting for any one object is offered (waitAll must be false).
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// The exit code, or STILL_ACTIVE while the process runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the process (the stand-in kills it); it counts as ended once a wait saw it.
BOOL TerminateProcess(HANDLE process, UInt32 exitCode);

// A manual-reset event when manualReset is true (the only kind offered), set or not at first.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES eventAttributes, BOOL manualReset, BOOL initialState,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

#endif

namespace vhost {
// The arguments a program started with this command line gets, by the Windows rules.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
}  // namespace vhost
