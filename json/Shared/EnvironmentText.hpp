#pragma once

#include <optional>
#include <string>

namespace mirlec::shared {

// The UTF-8 text of the environment variable `name` (ASCII), read as the platform's Unicode text
// (UTF-16 on Windows, whatever the code page); nothing when it is unset or cannot be converted.
// An empty value is an empty text.
std::optional<std::string> EnvironmentText(const std::string& name);

}  // namespace mirlec::shared
