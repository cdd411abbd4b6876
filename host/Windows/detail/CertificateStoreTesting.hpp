#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vhost::windows {

// Makes the "ROOT" stores opened from now on hold the certificates of the PEM file `bundle` (a
// missing file: none) in place of the system's bundle; an empty path gives the system's again.
// Drops every enhanced-key-usage property set before. Tests use it to have the system trust
// their test authority, or not. Thread-safe.
void SetRootStoreBundle(const std::filesystem::path& bundle);

// Gives the certificate whose DER bytes are `der`, in the "ROOT" stores opened from now on, the
// enhanced-key-usage property `usages` (object identifiers; none: it serves no purpose), as an
// administrator restricts what a root is trusted for; nothing removes the property. Thread-safe.
void SetRootStoreUsageProperty(const std::vector<unsigned char>& der,
                               std::optional<std::vector<std::string>> usages);

}  // namespace vhost::windows
