#pragma once

// Setting and removing variables of the process's environment from tests, on Linux and on
// Windows alike. Values are UTF-8; on Windows they are stored as UTF-16, as a user's settings
// are, both in the system's environment block (GetEnvironmentVariableW) and in the C library's
// copy (getenv, in the ANSI code page).

#ifdef _WIN32
#include <windows.h>

#include <stdlib.h>

#include <string>
#else
#include <cstdlib>
#endif

namespace vhost::testing {

#ifdef _WIN32

inline std::wstring WideFromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

// Windows' C library removes a variable set to the empty text; the system's block keeps it.
inline void SetEnvironment(const char* name, const char* value) {
    const std::wstring wideName = WideFromUtf8(name);
    const std::wstring wideValue = WideFromUtf8(value);
    _wputenv_s(wideName.c_str(), wideValue.c_str());
    SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
}

inline void UnsetEnvironment(const char* name) {
    const std::wstring wideName = WideFromUtf8(name);
    _wputenv_s(wideName.c_str(), L"");
    SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

#else

inline void SetEnvironment(const char* name, const char* value) {
    setenv(name, value, 1);
}
inline void UnsetEnvironment(const char* name) {
    unsetenv(name);
}

#endif

}  // namespace vhost::testing
