#pragma once

#include <filesystem>

namespace mirlec::shared {

// Whether the path names one place whatever the current folder and drive, as Windows decides:
// a drive and a root ("C:\x"), or two separators before a name: a network share ("\\server\share")
// or a device path ("\\?\C:\x", "\\.\pipe"). "C:x" and "\x" depend on the current folder or
// drive and are not absolute. MinGW's library does not count the network and device forms; on
// Linux a path from the root is absolute too.
bool IsAbsolutePath(const std::filesystem::path& path);

}  // namespace mirlec::shared
