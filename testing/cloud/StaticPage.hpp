#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "CloudResponse.hpp"

namespace vessik::cloud {

// The file of `pagesDir` that the request path "/pages/<name>" or "/pages/<folder>/<name>"
// names, served with a content type from its extension; nothing when the path names no such
// regular file. Path segments are plain names only (letters, digits, ".", "-", "_", not
// starting with "."), so no request reaches outside the folder.
std::optional<CloudResponse> StaticPage(const std::filesystem::path& pagesDir,
                                        std::string_view requestPath);

// The same files at the root: "/<name>" serves the file "/pages/<name>" names, so a page host
// pointed at the cloud itself loads them ("/index.html", "/acapi-pages.js"). Nothing for any
// other path.
std::optional<CloudResponse> RootPage(const std::filesystem::path& pagesDir,
                                      std::string_view requestPath);

}  // namespace vessik::cloud
