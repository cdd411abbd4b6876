#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mirlec::services::imageeditor {

// The program the image-editor setting names. An absolute path (as Windows decides: a network
// share's too) is taken as it is. A bare program name (the default "mspaint") is found as the
// shell finds programs: the default value of its App Paths key
// ("SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\<name>.exe", the machine's before the
// user's) when its file is there, else "<name>.exe" in the system folder, else in the absolute
// folders of PATH in order (where a Store app's alias lives); never in the current folder or the
// project's, where anybody's file could take its place.
// Nothing, with a debug line naming the setting, when it is neither or the name is not found.
std::optional<std::filesystem::path> FindEditorProgram(const std::string& setting);

}  // namespace mirlec::services::imageeditor
