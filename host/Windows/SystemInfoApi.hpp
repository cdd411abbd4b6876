#pragma once

#include "Windows/Handles.hpp"

// Where Windows keeps its own programs (C:\Windows\System32), as the add-on asks to find a
// registered program there; on Windows the system's own. Linux has no such folder: the stand-in
// answers the folder a test planted (Windows/detail/MachineTesting.hpp) and fails while there is
// none. Any thread.

#ifndef _WIN32

using UINT = UInt32;

// The folder's path and its length without the closing 0; when `size` (characters, the closing
// 0 included) is too small, the size needed, and nothing written. 0 (ERROR_FILE_NOT_FOUND) when
// no folder is planted.
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

#endif
