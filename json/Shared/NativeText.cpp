#include "Shared/NativeText.hpp"

#include <system_error>

#include "Json/Utf8Repair.hpp"

namespace mirlec::shared {

std::optional<std::filesystem::path> PathFromUtf8(const std::string& utf8) {
    // Checked here, not left to the library: MinGW's turns an encoded surrogate into a UTF-16
    // one, and Linux's takes any bytes.
    if (!Mirlec::Json::detail::IsValidUtf8(utf8)) return std::nullopt;
    try {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<std::filesystem::path::string_type> NativeText(const std::string& utf8) {
    auto path = PathFromUtf8(utf8);
    if (!path) return std::nullopt;
    return path->native();
}

}  // namespace mirlec::shared
