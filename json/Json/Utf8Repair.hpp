#pragma once

// Keeps every text the record layer takes out of JSON valid UTF-8, so that whatever it writes
// back is valid JSON: the service and the pages may send bytes that are not UTF-8, and JSON lets
// a "\u" escape name half of a surrogate pair on its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace Mirlec::Json::detail {

// The bytes with each ill-formed sequence (a stray or missing continuation byte, an overlong
// form, an encoded surrogate, anything above U+10FFFF) replaced by U+FFFD, one replacement per
// maximal ill-formed part, as Unicode recommends.
std::string RepairUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes) noexcept;

// Rewrites, in place, every "\u" escape of a high surrogate that is not followed by the escape of
// a low one, and of a low surrogate that does not follow a high one, as "\uFFFD" (same length).
// Backslashes outside strings make the text invalid JSON anyway, so no string state is kept.
void RepairSurrogateEscapes(char* text, std::size_t size) noexcept;

}  // namespace Mirlec::Json::detail
