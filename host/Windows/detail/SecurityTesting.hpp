#pragma once

#include <string>

namespace vhost::windows {

// The SDDL alias the current user's identifier is written as and read from ("LA", as Windows
// writes the built-in Administrator's); empty for none, as for most accounts. Thread-safe.
void SetCurrentUserAlias(const std::string& alias);

}  // namespace vhost::windows
