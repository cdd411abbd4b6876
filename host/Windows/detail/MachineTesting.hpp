#pragma once

#include <optional>
#include <string>

#include "Windows/RegistryApi.hpp"

// What a Windows machine has registered and where its system folder is, planted by tests.
namespace vhost::windows {

// Sets (or with no text removes) the default value of the registry key `subKey` under `root`
// (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER), a REG_SZ text.
void SetRegistryDefaultValue(HKEY root, const std::string& subKey,
                             const std::optional<std::string>& text);
// Empties the registry.
void ClearRegistry();

// The folder GetSystemDirectoryW answers; nothing: it fails again.
void SetSystemDirectory(const std::optional<std::string>& folder);

}  // namespace vhost::windows
