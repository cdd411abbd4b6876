// Compiles on Linux, not for Windows: a path's native text is UTF-16 there.
#include <filesystem>

const char* NativeText(const std::filesystem::path& path) {
    return path.c_str();
}
