#pragma once

#include <memory>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Location.hpp"

// Error code of the exception raised when a folder of a path cannot be made.
constexpr GSErrCode EnsureDirectoryErrorCode = -7003;

// The location of a file under one of the host's special folders, given a "/"-separated relative
// path; every folder on the way is created when missing, the file itself is neither tested nor
// created. Null when the host does not know the special folder or the path names nothing.
// Throws GS::GSException (code -7003, "Failed to ensure directory <part>") when a part cannot be
// made a folder or exists as something else; folders made before it stay.
std::unique_ptr<IO::Location> EnsureSpecialFileLocation(IO::FileSystem::SpecLocId folder,
                                                        const GS::UniString& relativePath);

// The same for a "/"-separated full path (one that starts with "/" starts at the root). A path
// that names nothing throws like a folder that cannot be made.
std::unique_ptr<IO::Location> EnsureFileLocation(const GS::UniString& path);

// A file location not used yet in the host's application temporary folder (true) or temporary
// folder (false), with the given extension. The file is not created.
IO::Location GetUnusedFileLocation(const GS::UniString& extension, bool applicationTemporary);

// The whole file in a new host memory handle (the caller frees it with BMKillHandle); null for an
// empty file and when the length, the opening or the reading fails.
GSHandle ReadFileToHandle(const IO::Location& location);

// Writes the handle's bytes as the whole file, creating a missing file and replacing the content
// of an existing one; false when any step fails or the entry is not a file.
bool WriteHandleToFile(const IO::Location& location, GSConstHandle handle);

// Asks the host to open the view of the navigator item with this identifier.
void OpenViewByGuid(const GS::Guid& navigatorItem);
