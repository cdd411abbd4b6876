#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "LoggedRequest.hpp"

namespace vessik::cloud {

// The boundary parameter of a multipart Content-Type value ("multipart/form-data;
// boundary=..."), unquoted; nothing when the value is not multipart/form-data or has none.
std::optional<std::string> MultipartBoundary(std::string_view contentType);

// Splits a multipart body (RFC 7578 / RFC 2046) into its parts. The parts' bodies are views
// into `body`. Nothing when the body does not follow the format. Linear in the body's size;
// survives any bytes.
std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view body,
                                                         std::string_view boundary);

}  // namespace vessik::cloud
