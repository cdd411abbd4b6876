#pragma once

#include <functional>
#include <string>

namespace vhost::windows {

// Runs after each directory CreateDirectoryA made, with its path, on the caller's thread; an
// empty function removes it. Tests use it to put something into a new folder before its maker
// uses it, as another program racing for it would.
void SetDirectoryCreatedHook(std::function<void(const std::string& path)> hook);

}  // namespace vhost::windows
