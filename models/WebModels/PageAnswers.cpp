/*
 * Fills the operating-system members of the host-info answer from the Windows version structure,
 * with the version numbers as decimal text.
 */
#include "WebModels/PageAnswers.hpp"

#include <string>

#include "Windows/OSVersion.hpp"

namespace mirlec::webmodels::response {

void ArchicadInfo::FillOsInfo() {
    OSVERSIONINFOA version{};
    // GetVersionExA needs the structure size set before the call; the early return on failure
    // leaves every member unset.
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (GetVersionExA(&version) == 0) return;

    Os.Set("Microsoft");
    OsId.Set(static_cast<Int32>(version.dwPlatformId));
    OsBuild.Set(GS::UniString(std::to_string(version.dwBuildNumber)));
    OsMajor.Set(GS::UniString(std::to_string(version.dwMajorVersion)));
    OsMinor.Set(GS::UniString(std::to_string(version.dwMinorVersion)));
    // The text is NUL-terminated within its 128 bytes.
    version.szCSDVersion[sizeof version.szCSDVersion - 1] = '\0';
    OsText.Set(GS::UniString(version.szCSDVersion, CC_Default));
}

}  // namespace mirlec::webmodels::response
