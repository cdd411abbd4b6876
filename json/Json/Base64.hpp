#pragma once

#include <string>

// Base64 of RFC 4648 (standard alphabet, "=" padding, no line breaks).
std::string Base64Encode(const std::string& bytes);

// The bytes of a Base64 text; an empty text gives no bytes. The "=" padding (at most two, at the
// end) stands for bytes that are not there; unpadded text decodes the same. Any other character,
// or a length of 4k + 1, raises GS::IllegalArgumentException.
std::string Base64Decode(const std::string& text);
