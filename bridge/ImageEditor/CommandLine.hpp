#pragma once

#include <string>
#include <vector>

namespace mirlec::services::imageeditor {

// The command line that gives a program exactly these arguments (the first names the program)
// by the rules Windows programs split their command line with: each argument is quoted when it
// needs to be, with quotes and the backslashes before them escaped, so that no text inside an
// argument can start another one.
std::string BuildCommandLine(const std::vector<std::string>& arguments);

}  // namespace mirlec::services::imageeditor
