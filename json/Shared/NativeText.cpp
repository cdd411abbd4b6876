#include "Shared/NativeText.hpp"

#include <system_error>

namespace mirlec::shared {

std::optional<std::filesystem::path> PathFromUtf8(const std::string& utf8) {
    try {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::system_error&) {
        return std::nullopt;  // not UTF-8
    }
}

std::optional<std::filesystem::path::string_type> NativeText(const std::string& utf8) {
    auto path = PathFromUtf8(utf8);
    if (!path) return std::nullopt;
    return path->native();
}

}  // namespace mirlec::shared
