#pragma once

#include "Windows/Handles.hpp"

// The process environment of Windows, as the add-on reads its settings. On Windows the system's
// own calls, whose text is UTF-16 whatever the code page. On Linux the stand-in reads and writes
// the process's environment; WCHAR is char here, so names and values are the environment's own
// bytes (UTF-8). Any thread, though not while another thread sets a variable.

#ifndef _WIN32

inline constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

// When the value of `name` and its closing 0 fit in `size` characters, copies them to `buffer`
// and answers the value's length; otherwise answers the size needed, the closing 0 included. An
// unset variable answers 0 with ERROR_ENVVAR_NOT_FOUND; an empty one answers 0 and sets no error.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

// Sets `name` to `value`, or removes it when `value` is null (tests set settings this way, on
// either platform).
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

#endif
