#pragma once

#include <optional>
#include <set>
#include <string>

#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace mirlec::publishing {

// A new folder of its own for one publication, made atomically inside `parent` and readable by
// the user alone; nothing when it cannot be made.
std::optional<IO::Location> CreatePrivateExportFolder(const IO::Location& parent);

// The file names of one publication. A display name goes to the service as it is, but on disk it
// becomes a single plain name: separators, drive colons, characters the platforms refuse and
// control characters turn into "_", and no ".." remains. Two items with the same display name
// get two files.
class ExportFileNames {
public:
    // `displayName` made safe, followed by `extension` (".ifc", ".pdf"), not handed out before in
    // this publication (compared without regard to case).
    GS::UniString Take(const GS::UniString& displayName, const GS::UniString& extension);

private:
    std::set<std::string> taken;
};

}  // namespace mirlec::publishing
