#include "Shared/EnvironmentText.hpp"

#include <filesystem>
#include <system_error>

#include "Shared/NativeText.hpp"
#include "Windows/EnvironmentApi.hpp"

namespace mirlec::shared {

std::optional<std::string> EnvironmentText(const std::string& name) {
    const auto wideName = NativeText(name);
    if (!wideName) return std::nullopt;
    std::filesystem::path::string_type value(128, {});
    for (;;) {
        // An empty value answers 0 as an unset one does, but sets no error.
        SetLastError(0);
        const DWORD length = GetEnvironmentVariableW(wideName->c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() != 0) return std::nullopt;
            value.clear();
            break;
        }
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        // Too small: `length` is the size needed; the value may grow again before the next read.
        value.resize(length);
    }
    try {
        const std::u8string utf8 = std::filesystem::path(value).u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (const std::system_error&) {
        return std::nullopt;  // not Unicode (a lone surrogate)
    }
}

}  // namespace mirlec::shared
