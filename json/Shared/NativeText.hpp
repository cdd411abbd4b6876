#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirlec::shared {

// UTF-8 text (a file name, a command line) as the platform's wide calls take it: UTF-16 on
// Windows, the bytes themselves elsewhere. Nothing for text that is not well-formed UTF-8 (a
// stray or missing continuation byte, an overlong form, an encoded surrogate, anything above
// U+10FFFF), on every platform.
std::optional<std::filesystem::path::string_type> NativeText(const std::string& utf8);

// A path from its UTF-8 text, so that non-ASCII names reach the platform intact; nothing for
// text that is not well-formed UTF-8.
std::optional<std::filesystem::path> PathFromUtf8(const std::string& utf8);

}  // namespace mirlec::shared
