#pragma once

#include <optional>
#include <set>

#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::publishing {

// A new folder of its own for one publication, made atomically inside `parent` and readable by
// the user alone; nothing when it cannot be made.
std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent);

// The file names of one publication. A display name goes to the service as it is, but on disk it
// becomes a single plain name: separators, drive colons, characters the platforms refuse and
// control characters turn into "_", and no ".." remains; a name Windows keeps for a device (CON,
// PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, with any extension, in any case) gets a leading "_". Two
// items whose names differ in case only get two files, as on Windows' case-blind disks.
class ExportFileNames {
public:
    // `displayName` made safe, followed by `extension` (".ifc", ".pdf"), not handed out before in
    // this publication (compared as the host compares text without regard to case: over all of
    // Unicode).
    GS::UniString Take(const GS::UniString& displayName, const GS::UniString& extension);

private:
    struct CaseBlindLess {
        bool operator()(const GS::UniString& a, const GS::UniString& b) const {
            return a.Compare(b, GS::CaseInsensitive) < 0;
        }
    };
    std::set<GS::UniString, CaseBlindLess> taken;
};

}  // namespace mirlec::publishing
