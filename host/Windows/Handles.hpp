#pragma once

// The kernel object handles of Windows, as the add-on uses them: files, processes, events and
// access tokens. On Windows these are the system's own declarations. On Linux a handle stands
// for an open descriptor (and, for a process, its child id), and every call here may be made
// from any thread.
//
// The wide (…W) calls take a path as std::filesystem::path::c_str() gives it: UTF-16 on Windows
// and, on Linux, the UTF-8 bytes the system's own calls take, so that one source hands any path,
// non-ASCII ones included, to either platform unchanged.

// BOOL and DWORD, and on Windows <windows.h> itself.
#include "Windows/OSVersion.hpp"

#ifndef _WIN32

#include <filesystem>

#include "GSRoot/Definitions.hpp"

using HANDLE = void*;
using BYTE = UInt8;
using WORD = UInt16;
using ULONG = UInt32;
using PULONG = ULONG*;
using LPCSTR = const char*;
using LPSTR = char*;
using WCHAR = std::filesystem::path::value_type;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;

// The security of a new file, folder, process or event: what lpSecurityDescriptor holds
// (Windows/SecurityApi.hpp) decides who may use it; null gives the default.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Closes a handle of any kind; 0 for a null or invalid one. A process handle's child goes on
// running (and is reaped when it ends).
BOOL CloseHandle(HANDLE object);

// The error of the calling thread's last failed call.
DWORD GetLastError();
void SetLastError(DWORD error);

#endif
