#pragma once

#include "Windows/Handles.hpp"

// Reading a value of the Windows registry, as the add-on does to find a registered program; on
// Windows the system's own. The stand-in's registry holds only what a test planted
// (Windows/detail/MachineTesting.hpp): text values (REG_SZ) under HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, key names compared without regard to ASCII case. Any thread.

#ifndef _WIN32

using LSTATUS = Int32;
using HKEY = struct HKEY__*;
using PVOID = void*;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(0x80000002u);

inline constexpr LSTATUS ERROR_MORE_DATA = 234;
inline constexpr LSTATUS ERROR_UNSUPPORTED_TYPE = 1630;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;

// The value `value` (null or empty: the key's default value) of `subKey` under `key`, when its
// type is one `flags` allows (only RRF_RT_REG_SZ here): its text with the closing 0 into `data`,
// its size in bytes into `*dataSize` (with `data` null, the size alone). ERROR_FILE_NOT_FOUND
// for a key or value that is not there, ERROR_MORE_DATA when `*dataSize` is too small,
// ERROR_INVALID_HANDLE for another root key.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize);

#endif
