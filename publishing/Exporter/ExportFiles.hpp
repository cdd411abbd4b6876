#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::publishing {

// A new folder of its own for one publication, made atomically inside `parent` under a name the
// host makes from its default base, and readable by the user alone; nothing when it cannot be
// made.
std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent);

// The file names of one publication. A display name goes to the service as it is, but on disk it
// becomes a single plain name: separators, drive colons, characters the platforms refuse and
// control characters turn into "_", and no ".." remains; a name Windows keeps for a device (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9, LPT0-LPT9, with any extension, in any case) gets a
// leading "_"; a name too long for a disk is cut, at a character's end, so that the whole file
// name fits MaxFileNameUnits UTF-16 units. Two items whose names differ in case only get two
// files, as on Windows' case-blind disks.
class ExportFileNames {
public:
    // What Windows' disks take for one name, counter and extension included.
    static constexpr std::size_t MaxFileNameUnits = 255;

    // `displayName` made safe, followed by `extension` (".ifc", ".pdf"), not handed out before in
    // this publication (compared as the host compares text without regard to case: over all of
    // Unicode). A name taken before gets a counter, " (2)", " (3)", ..., before the extension.
    GS::UniString Take(const GS::UniString& displayName, const GS::UniString& extension);

private:
    bool IsTaken(const GS::UniString& name) const;

    // Found by equality alone: the host's comparison promises nothing about an order.
    std::vector<GS::UniString> taken;
};

}  // namespace mirlec::publishing
