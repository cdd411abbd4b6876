#pragma once

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

// Layouts of the layout book. Main thread; failure injection under the function's name.

// Assumed: layout paper sizes.
// A layout's paper, in millimetres. Value-initialise before the call.
struct API_LayoutInfo {
    double sizeX = 0.0;
    double sizeY = 0.0;
    GS::UniString name;
};

// Assumed: layout paper sizes.
// The layout whose database databaseUnId names (the layout navigator item's db.databaseUnId;
// null: the current database). APIERR_BADDATABASE when that is not a layout's database.
GSErrCode ACAPI_Database_GetLayoutInfo(API_LayoutInfo* layoutInfo, const API_Guid* databaseUnId);
