#pragma once

#include "ACAPI/Picture.hpp"
#include "InputOutput/Location.hpp"

namespace vhost {

// Writes the picture of the front window as a TIFF file (see API_SavePars_Picture) and records
// "picture <file> <width>x<height> view2D on|off" on the "save" channel.
GSErrCode SaveFrontWindowPicture(const IO::Location& file, const API_SavePars_Picture* pars);

}  // namespace vhost
