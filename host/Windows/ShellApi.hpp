#pragma once

#include <functional>
#include <string>

#include "Windows/Handles.hpp"

// The Windows shell's open call, as the add-on calls it; on Windows the system's own. The
// stand-in opens nothing itself: it records "<operation> <file>" (and " <parameters>" when
// given, all in UTF-8) on the "shell" channel and hands the open to the shell handler when one is
// set (devhost can play the system browser with it). As on Windows, the 8-bit form reads its text
// in the system code page (Windows-1252 here); the wide form takes what
// std::filesystem::path::c_str() gives (UTF-8 bytes on Linux).

#ifdef _WIN32

#include <shellapi.h>

#else

using HWND = void*;
using HINSTANCE = void*;
using INT = Int32;

inline constexpr INT SW_SHOWNORMAL = 1;

// Answer a value greater than 32 on success (as the shell does); 2 ("file not found") when the
// file is missing or empty or a failure is injected for the call's name. Any thread.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT showCmd);
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT showCmd);

#endif

namespace vhost {

using ShellOpenHandler = std::function<void(const std::string& operation, const std::string& file)>;
// Sets (or with an empty function clears) the handler of shell opens. Thread-safe.
void SetShellOpenHandler(ShellOpenHandler handler);

}  // namespace vhost
