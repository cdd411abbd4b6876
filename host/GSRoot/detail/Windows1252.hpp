#pragma once

// The stand-in host's default character code: Windows-1252, the system code page of a Western
// Windows. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// the control characters of the same number, as Windows converts them.

#include <string>
#include <string_view>

namespace vhost {

// Every byte is a character: the conversion cannot fail.
std::string Utf8FromWindows1252(std::string_view bytes);
// A character the code page lacks, and each byte of malformed UTF-8, becomes '?'.
std::string Windows1252FromUtf8(std::string_view utf8);

}  // namespace vhost
