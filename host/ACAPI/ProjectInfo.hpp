#pragma once

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

// Assumed: the project name.
// What the host knows of the open project. Value-initialise before the call.
struct API_ProjectInfo {
    bool untitled = true;   // never saved: no file location
    bool teamwork = false;  // a shared project: location_team names it on its server
    // The project file's location, and for a shared project its server location. Each is null
    // when the project has none; the caller deletes what it is given (`delete info.location;`).
    IO::Location* location = nullptr;
    IO::Location* location_team = nullptr;
    GS::UniString* projectName = nullptr;  // the file's name; the caller deletes it too
};

// Assumed: the project name.
// Request "PROJ". Main thread; failure injection under its name.
GSErrCode ACAPI_ProjectOperation_Project(API_ProjectInfo* projectInfo);
