#pragma once

// The operating-system version query of Windows, as the add-on calls it. On Windows it is the
// system's own. On Linux the stand-in answers as the Windows it stands in for: version 10.0,
// build 19045, the NT platform the add-on is built for; the service-pack text (empty on
// Windows 10) names the machine's own system from uname(2), "Linux <kernel release>".

#ifdef _WIN32

// Without the min and max macros, which would break std::numeric_limits<T>::max(), and without
// the old <winsock.h>, which Boost.Asio's <winsock2.h> cannot stand beside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The host's own GetMessage (GS::GSException's) keeps its name.
#undef GetMessage

#else

#include "GSRoot/Definitions.hpp"

using BOOL = Int32;
using DWORD = UInt32;
using CHAR = char;

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Fills the structure and answers non-zero. Answers 0 and leaves the structure as it was when
// its size field is not sizeof(OSVERSIONINFOA), when the system query fails, or when a failure
// is injected for "GetVersionExA".
BOOL GetVersionExA(OSVERSIONINFOA* versionInformation);

#endif
