/*
 * Keeps a process-wide table of registry default values that tests plant and RegGetValueW reads,
 * every access guarded by one mutex. A key is its root handle together with its name in ASCII
 * lower case, so Software\App and SOFTWARE\APP are the same key.
 */
#include "Windows/RegistryApi.hpp"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "Windows/detail/MachineTesting.hpp"

namespace {

std::mutex registryMutex;

// (root, key name in lower case) to the key's default value.
std::map<std::pair<HKEY, std::string>, std::string>& Registry() {
    // Built on first use, so it exists whenever a caller first needs it.
    static std::map<std::pair<HKEY, std::string>, std::string> values;
    return values;
}

// Only A to Z are folded; other bytes, UTF-8 included, are kept, so non-ASCII case still matters.
std::string KeyName(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}  // namespace

LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize) {
    if (key != HKEY_LOCAL_MACHINE && key != HKEY_CURRENT_USER) return ERROR_INVALID_HANDLE;
    // flags must allow text values; other type bits may be set alongside.
    if ((flags & RRF_RT_REG_SZ) == 0) return ERROR_UNSUPPORTED_TYPE;
    if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;
    std::string text;
    {
        std::lock_guard lock(registryMutex);
        // Only default values are planted.
        const auto found = Registry().find({key, KeyName(subKey == nullptr ? "" : subKey)});
        // A named value is never found, even under a planted key.
        if (found == Registry().end() || (value != nullptr && *value != '\0'))
            return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        // The text is copied so the lock is released before the caller's buffers are touched.
        text = found->second;
    }
    // Bytes including the closing 0: a planted "abc" needs 4.
    const auto needed = static_cast<DWORD>(text.size() + 1);
    if (type != nullptr) *type = REG_SZ;
    if (data == nullptr) {
        if (dataSize != nullptr) *dataSize = needed;
        return ERROR_SUCCESS;
    }
    const DWORD room = *dataSize;
    *dataSize = needed;
    // With room for 3, *dataSize already reads 4 and nothing is copied, so the caller can retry
    // with a larger buffer.
    if (room < needed) return ERROR_MORE_DATA;
    std::memcpy(data, text.c_str(), needed);
    return ERROR_SUCCESS;
}

namespace vhost::windows {

// Null text removes the key; text replaces any earlier value.
void SetRegistryDefaultValue(HKEY root, const std::string& subKey,
                             const std::optional<std::string>& text) {
    std::lock_guard lock(registryMutex);
    if (text) {
        Registry()[{root, KeyName(subKey)}] = *text;
    } else {
        Registry().erase({root, KeyName(subKey)});
    }
}

void ClearRegistry() {
    std::lock_guard lock(registryMutex);
    Registry().clear();
}

}  // namespace vhost::windows
