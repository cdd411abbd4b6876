#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirlec::shared {

// UTF-8 text (a file name, a command line) as the platform's wide calls take it: UTF-16 on
// Windows, the bytes themselves elsewhere. Nothing for text Windows cannot convert.
std::optional<std::filesystem::path::string_type> NativeText(const std::string& utf8);

// A path from its UTF-8 text, so that non-ASCII names reach the platform intact; nothing for
// text that cannot be converted.
std::optional<std::filesystem::path> PathFromUtf8(const std::string& utf8);

}  // namespace mirlec::shared
