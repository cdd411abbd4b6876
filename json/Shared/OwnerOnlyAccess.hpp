#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Windows/Handles.hpp"
#include "Windows/SecurityApi.hpp"

namespace mirlec::shared {

// Access for the current user alone: the security a private file or folder is created with, and
// the check that one grants nobody else. Asked for, never assumed: a new folder otherwise takes
// what its parent passes on.
class OwnerOnlyAccess {
public:
    OwnerOnlyAccess();
    ~OwnerOnlyAccess();
    OwnerOnlyAccess(const OwnerOnlyAccess&) = delete;
    OwnerOnlyAccess& operator=(const OwnerOnlyAccess&) = delete;

    // For CreateFileW and CreateDirectoryW; null when the user or the descriptor could not be
    // had, and then nothing private can be created.
    LPSECURITY_ATTRIBUTES Attributes();

    // True when the name's access list (the name itself, not what a link there points to)
    // allows the current user and nobody else.
    static bool Grants(const std::filesystem::path& path);

private:
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
};

// The current user's security identifier as text ("S-1-5-21-..."), when it can be read.
std::optional<std::string> CurrentUserSid();

}  // namespace mirlec::shared
