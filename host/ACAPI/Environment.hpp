#pragma once

#include <string>

#include "ACAPI/APIGeometry.hpp"
#include "GSRoot/Definitions.hpp"

// The project's geo-location: where the survey point lies in the model and which way is north.
// Assumed: the geo-location rotation.
struct API_SurveyPointInfo {
    API_Coord3D position{};  // the survey point in model coordinates
};

// Assumed: the geo-location rotation.
struct API_GeoLocation {
    API_SurveyPointInfo surveyPoint{};
    // Project north: the direction in the plan, radians counter-clockwise from model +x.
    double north = 0.0;
};

// Assumed: the host's environment queries "GMAP" and "GGEO".
// The host's environment queries, named by their four-character code; param2 is not used.
// - "GMAP" writes the host's description (its name and version), in the default code, into
//   param1, a buffer of 512 bytes: a 0 byte ends it when it is shorter, none when it fills the
//   buffer.
// - "GGEO" fills param1, an API_GeoLocation, with the project's geo-location; the record is left
//   as it was given on failure.
// Main thread only. Unknown codes answer APIERR_BADPARS, as does a null param1. Failures are
// injected per query, under "ACAPI_Environment <code>".
GSErrCode ACAPI_Environment(const char* query, void* param1, void* param2);

namespace vhost {

// What "GMAP" writes; "Archicad 29.0.0 (stand-in host)" until set. Thread-safe.
void SetHostDescription(const std::string& description);

}  // namespace vhost
