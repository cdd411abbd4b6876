// Compiles for Windows: the wide call takes a path's native text as it is.
#include <filesystem>

#include "Windows/FileApi.hpp"

bool MakeFolder(const std::filesystem::path& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != 0;
}
