#include "Windows/OSVersion.hpp"

#include <sys/utsname.h>

#include <cstring>

#include "Host/detail/HostLog.hpp"

namespace {

// Reads the leading decimal number at text and moves text past it and one following '.';
// answers 0 when no digit is there.
DWORD TakeNumber(const char*& text) {
    DWORD value = 0;
    while (*text >= '0' && *text <= '9') {
        const DWORD digit = static_cast<DWORD>(*text - '0');
        value = value > (0xFFFFFFFFu - digit) / 10 ? 0xFFFFFFFFu : value * 10 + digit;
        ++text;
    }
    if (*text == '.') ++text;
    return value;
}

}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* versionInformation) {
    if (versionInformation == nullptr ||
        versionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        return 0;
    }
    if (vhost::TakeInjectedFailure("GetVersionExA") != NoError) return 0;

    utsname system{};
    if (uname(&system) != 0) return 0;

    const char* release = system.release;
    versionInformation->dwMajorVersion = TakeNumber(release);
    versionInformation->dwMinorVersion = TakeNumber(release);
    versionInformation->dwBuildNumber = TakeNumber(release);
    versionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(versionInformation->szCSDVersion, 0, sizeof versionInformation->szCSDVersion);
    std::strncpy(versionInformation->szCSDVersion, system.release,
                 sizeof versionInformation->szCSDVersion - 1);
    return 1;
}
