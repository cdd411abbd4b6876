#include "Shared/AbsolutePath.hpp"

namespace mirlec::shared {

namespace {

bool IsSeparator(std::filesystem::path::value_type ch) {
    return ch == '\\' || ch == '/';
}

}  // namespace

bool IsAbsolutePath(const std::filesystem::path& path) {
    if (path.is_absolute()) return true;
    // Two separators and a name: the network and device forms, which the library may not count.
    const auto& text = path.native();
    return text.size() > 2 && IsSeparator(text[0]) && IsSeparator(text[1]) && !IsSeparator(text[2]);
}

}  // namespace mirlec::shared
