#pragma once

#include <string_view>

namespace mirlec::shared {

// A file's name without its folders: the part of a path text after its last "/" or "\" (the
// whole text when it holds neither, the empty text when it ends with one). Paths arrive written
// with either platform's separator, and a name must never carry the folders (a user's name among
// them) along.
std::string_view LastPathPart(std::string_view path);

}  // namespace mirlec::shared
