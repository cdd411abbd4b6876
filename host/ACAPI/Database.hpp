#pragma once

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"
#include "GSRoot/Definitions.hpp"

// The current database: the model data the front window shows. Its kind is the front window's
// kind (API_WindowTypeID: 1 floor plan, 4 3D window, ...).
using API_DatabaseTypeID = API_WindowTypeID;

// Value-initialise (`API_DatabaseInfo info{};`) before the call.
struct API_DatabaseInfo {
    API_DatabaseTypeID typeID = APIWind_FloorPlanID;
    API_Guid databaseUnId{};  // the navigator item whose view the window shows; null when none
    Int32 index = 0;          // "CDAT" to a floor plan: its story
};

// Request "GDAT": the front window's database. Main thread; failure injection under its name.
GSErrCode ACAPI_Database_GetCurrentDatabase(API_DatabaseInfo* databaseInfo);

// Request "CDAT": makes the database current. The stand-in's database is the front window's, so
// this switches the front window as "CHWD" does (ACAPI_Window_ChangeWindow) with the same rules.
GSErrCode ACAPI_Database_ChangeCurrentDatabase(const API_DatabaseInfo* databaseInfo);
// Request "DRDB": redraws the current database; recorded on the "view" channel as
// "redraw database".
GSErrCode ACAPI_Database_RebuildDatabase();
