#pragma once

#include <filesystem>

namespace vhost::windows {

// Makes the "ROOT" stores opened from now on hold the certificates of the PEM file `bundle` (a
// missing file: none) in place of the system's bundle; an empty path gives the system's again.
// Tests use it to have the system trust their test authority, or not. Thread-safe.
void SetRootStoreBundle(const std::filesystem::path& bundle);

}  // namespace vhost::windows
