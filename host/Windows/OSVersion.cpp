#include "Windows/OSVersion.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Host/detail/HostLog.hpp"

namespace {

// The Windows the stand-in stands in for: Windows 10, version 22H2. Linux's own release numbers
// would read as a Windows version that never was ("6.18").
constexpr DWORD kMajorVersion = 10;
constexpr DWORD kMinorVersion = 0;
constexpr DWORD kBuildNumber = 19045;

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* versionInformation) {
    if (versionInformation == nullptr ||
        versionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        return 0;
    }
    if (vhost::TakeInjectedFailure("GetVersionExA") != NoError) return 0;

    utsname system{};
    if (uname(&system) != 0) return 0;

    versionInformation->dwMajorVersion = kMajorVersion;
    versionInformation->dwMinorVersion = kMinorVersion;
    versionInformation->dwBuildNumber = kBuildNumber;
    versionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Windows 10 leaves the service-pack text empty; here it says what the machine really runs.
    const std::string text = std::string(system.sysname) + " " + system.release;
    char* const csd = versionInformation->szCSDVersion;
    std::memset(csd, 0, sizeof versionInformation->szCSDVersion);
    std::memcpy(csd, text.data(),
                std::min(text.size(), sizeof versionInformation->szCSDVersion - 1));
    return 1;
}
