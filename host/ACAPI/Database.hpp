#pragma once

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"
#include "GSRoot/Definitions.hpp"

// The current database: the data element lists read. It follows the front window (its kind is
// the front window's kind, API_WindowTypeID: 1 floor plan, 4 3D window, 5 layout) until an add-on
// changes it; showing another window makes that window's database current again. Model elements
// are in every database but a layout's; a layout's drawings only in that layout's database.
using API_DatabaseTypeID = API_WindowTypeID;

// Assumed: databases of layouts.
// Value-initialise (`API_DatabaseInfo info{};`) before the call.
struct API_DatabaseInfo {
    API_DatabaseTypeID typeID = APIWind_FloorPlanID;
    API_Guid databaseUnId{};  // the navigator item whose view the window shows; null when none
    Int32 index = 0;          // "CDAT" to a floor plan: its story
};

// Assumed: databases of layouts.
// Request "GDAT": the front window's database. Main thread; failure injection under its name.
GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* databaseInfo);

// Assumed: databases of layouts.
// Request "CDAT": makes the database current without changing the front window. A floor plan or
// 3D database needs no databaseUnId; a layout database is named by its navigator item's
// db.databaseUnId. APIERR_BADDATABASE for a database the project has not (the current one then
// stays). Recorded on the "view" channel.
GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* databaseInfo);
// Request "DRDB": redraws the current database; recorded on the "view" channel as
// "redraw database".
GSErrCode ACAPI_Database_RebuildDatabase();
