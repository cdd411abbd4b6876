#pragma once

#include <string>
#include <string_view>

// How the stand-in's text type compares without regard to case: by Unicode's simple case
// folding, one code point for one, over all of Unicode (as the host's own text type does).
namespace vhost {

// The code point's simple case folding (itself when it has none).
char32_t FoldCase(char32_t c);

// The UTF-8 text with every code point folded; bytes that are not UTF-8 are kept as they are.
std::string FoldedUtf8(std::string_view text);

}  // namespace vhost
