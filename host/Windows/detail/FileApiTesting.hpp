#pragma once

#include <functional>
#include <string>

namespace vhost::windows {

// Runs before CreateDirectoryW makes a folder, with its path, on the caller's thread; an empty
// function removes it. Tests use it to take the name first, as another program racing for it
// would.
void SetDirectoryCreatingHook(std::function<void(const std::string& path)> hook);

// Runs after each folder CreateDirectoryW made, with its path, on the caller's thread; an empty
// function removes it. Tests use it to put something into a new folder, or to change its
// access, before its maker uses it, as another program racing for it would.
void SetDirectoryCreatedHook(std::function<void(const std::string& path)> hook);

}  // namespace vhost::windows
