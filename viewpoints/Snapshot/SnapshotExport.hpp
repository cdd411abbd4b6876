#pragma once

#include "ACAPI/Picture.hpp"
#include "GSRoot/Definitions.hpp"
#include "InputOutput/Location.hpp"

// Pictures of the front window as PNG bytes: the host saves the view as a TIFF file in its
// temporary image folder, the file is read back and deleted, and the bytes are converted.
namespace SnapshotExport {

// The host's temporary image folder, found on first use and kept until the add-on is unloaded.
const IO::Location& GetTempImageFolder();
// Lets go of the kept folder (when the add-on is unloaded); a later use finds it anew. No
// reference GetTempImageFolder gave may be in use.
void ReleaseTempImageFolder();
// The host's temporary image folder (special folder 7); empty when the host gives none.
IO::Location MakeTempImageFolder();

// The PNG bytes of a picture of the front window, in a new host memory handle the caller owns.
// Null when the host refuses to save the view. Throws GS::GSException (-7003) when the saved
// file cannot be opened, measured, read or closed, or the conversion fails; a file that could
// not be read is left in the folder.
GSHandle SaveCurrentViewAsPng(const IO::Location& folder, const API_SavePars_Picture& pars);

}  // namespace SnapshotExport
