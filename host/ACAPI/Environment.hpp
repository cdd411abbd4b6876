#pragma once

#include <string>

#include "GSRoot/Definitions.hpp"

// Assumed: the host environment query "GMAP".
// The host's environment queries, named by their four-character code. "GMAP" writes the host's
// description (its name and version), in the default code, into param1, a buffer of 512 bytes: a 0
// byte ends it when it is shorter, none when it fills the buffer. param2 is not used. Unknown codes
// answer APIERR_BADPARS; a null buffer APIERR_BADPARS.
GSErrCode ACAPI_Environment(const char* query, void* param1, void* param2);

namespace vhost {

// What "GMAP" writes; "Archicad 29.0.0 (stand-in host)" until set. Thread-safe.
void SetHostDescription(const std::string& description);

}  // namespace vhost
