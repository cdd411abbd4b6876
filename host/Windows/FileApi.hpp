#pragma once

#include "Windows/Handles.hpp"

// The file calls of Windows the add-on makes where it needs more than the host's IO module:
// opening only an existing regular file, creating a file or a folder exclusively with the access
// it asks for, and a file's size and last write time. On Windows they are the system's own; on
// Linux open(2), mkdir(2), fstat(2), and a failure injected for a call's name makes it fail with
// ERROR_GEN_FAILURE.

#ifndef _WIN32

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        Int32 HighPart;
    } u;
    Int64 QuadPart;
};

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

enum GET_FILEEX_INFO_LEVELS : Int32 { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// OPEN_EXISTING opens an existing regular file (never a folder, device or pipe; a symbolic link
// is followed) for GENERIC_READ. CREATE_NEW creates a file that must not exist yet (a symbolic
// link in its place counts as existing) for GENERIC_WRITE. CREATE_ALWAYS (emptied) and
// OPEN_ALWAYS open for GENERIC_WRITE whatever is there, following a symbolic link, or create it.
// A file created with an owner-only descriptor (Windows/SecurityApi.hpp) gets mode 0600, one
// created without a descriptor the process's default (0666 less the umask); any other
// descriptor is refused (ERROR_INVALID_PARAMETER). Each creation is recorded on the "files"
// channel. INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL DeleteFileW(LPCWSTR fileName);

// Creates a folder that must not exist yet; its parent must. Mode 0700 with an owner-only
// descriptor, the process's default (0777 less the umask) without one; recorded like a file.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);
BOOL RemoveDirectoryW(LPCWSTR pathName);

// The attributes, last write time (100 ns steps) and size of a file or folder, by name.
BOOL GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);

#endif
