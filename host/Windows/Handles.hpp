#pragma once

#include "GSRoot/Definitions.hpp"
#include "Windows/OSVersion.hpp"

// The kernel object handles of Windows, as the add-on uses them: files, processes and events.
// On Linux a handle stands for an open descriptor (and, for a process, its child id). Every call
// here may be made from any thread.

using HANDLE = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;

// Closes a handle of any kind; 0 for a null or invalid one. A process handle's child goes on
// running (and is reaped when it ends).
BOOL CloseHandle(HANDLE object);

// The error of the calling thread's last failed call.
DWORD GetLastError();
void SetLastError(DWORD error);
