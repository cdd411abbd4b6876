/*
 * Maps request paths to files under a pages directory and returns the file's bytes with a content
 * type chosen by extension. StaticPage serves "/pages/" followed by one or two plain name
 * segments. RootPage turns a single-segment "/name" into "/pages/name" and defers to StaticPage.
 * Both return nullopt for any path or file they do not serve, so the caller can answer the request
 * another way.
 */
#include "StaticPage.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace vessik::cloud {

namespace {

bool PlainName(std::string_view segment) {
    // Allows 1 to 100 letters, digits, '.', '-' or '_', not starting with '.', so ".", ".." and
    // names containing slashes never pass.
    if (segment.empty() || segment.front() == '.' || segment.size() > 100) return false;
    for (const char c : segment) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string ContentType(const std::filesystem::path& file) {
    // The extension match is case-sensitive, so "a.HTML" is sent as application/octet-stream.
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".js") return "text/javascript; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

}  // namespace

std::optional<CloudResponse> StaticPage(const std::filesystem::path& pagesDir,
                                        std::string_view requestPath) {
    constexpr std::string_view kPrefix = "/pages/";
    if (pagesDir.empty() || !requestPath.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = requestPath.substr(kPrefix.size());
    std::filesystem::path file = pagesDir;
    int segments = 0;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        // "/pages/app/main.js" maps to pagesDir/app/main.js, while "/pages/a/b/c" fails at its
        // third segment.
        if (!PlainName(segment) || ++segments > 2) return std::nullopt;
        file /= std::string(segment);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // A trailing slash such as "/pages/app/" is refused, and "/pages/" alone gives zero
        // segments.
        if (slash != std::string_view::npos && rest.empty()) return std::nullopt;
    }
    std::error_code ec;
    if (segments == 0 || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that failed to open leaves in failed, which gives nullopt; an empty file gives an
    // empty body.
    if (!in) return std::nullopt;
    return CloudResponse::Text(200, bytes.str(), ContentType(file));
}

std::optional<CloudResponse> RootPage(const std::filesystem::path& pagesDir,
                                      std::string_view requestPath) {
    if (!requestPath.starts_with('/')) return std::nullopt;
    const std::string_view name = requestPath.substr(1);
    if (!PlainName(name)) return std::nullopt;
    return StaticPage(pagesDir, "/pages/" + std::string(name));
}

}  // namespace vessik::cloud
