#pragma once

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
    // Project north: the direction in the plan, radians counter-clockwise from model +x. A new
    // project has north along +y (pi / 2).
    double north = 1.5707963267948966;
};

// Assumed: the geo-location rotation.
// The environment query "GGEO". Main thread; failure injection under its name (the record is
// left as it was given on failure).
GSErrCode ACAPI_GeoLocation_GetGeoLocation(API_GeoLocation* geoLocation);
