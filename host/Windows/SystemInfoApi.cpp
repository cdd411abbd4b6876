/*
 * Answers GetSystemDirectoryW from a folder path kept in mutex-guarded statics, which
 * SetSystemDirectory plants or clears.
 */
#include "Windows/SystemInfoApi.hpp"

#include <cstring>
#include <mutex>
#include <string>

#include "Windows/detail/KernelObject.hpp"
#include "Windows/detail/MachineTesting.hpp"

namespace {

std::mutex folderMutex;
std::string systemDirectory;
bool hasSystemDirectory = false;

}  // namespace

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    std::string folder;
    {
        std::lock_guard lock(folderMutex);
        if (!hasSystemDirectory) {
            vhost::kernel::Fail(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        folder = systemDirectory;
    }
    const auto length = static_cast<UINT>(folder.size());
    // Example: for a 19-character folder, a null buffer or a size of 19 returns 20 and writes
    // nothing; a size of 20 copies the 19 characters plus the closing 0 and returns 19.
    if (buffer == nullptr || size <= length) return length + 1;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return length;
}

namespace vhost::windows {

void SetSystemDirectory(const std::optional<std::string>& folder) {
    std::lock_guard lock(folderMutex);
    hasSystemDirectory = folder.has_value();
    systemDirectory = folder.value_or("");
}

}  // namespace vhost::windows
