#pragma once

#include "GSRoot/Definitions.hpp"
#include "InputOutput/Location.hpp"

// Assumed: the host's special folders.
// The host's own special folders (the request "GSPF"); another numbering than
// IO::FileSystem's. Each is a folder under the host root, created on first use.
enum API_SpecFolderID : Int32 {
    API_ApplicationFolderID = 1,
    API_UserDocumentsFolderID = 3,
    API_TemporaryImagesFolderID = 7,  // pictures the host saves for add-ons
};

// Assumed: the host's special folders.
// Main thread; failure injection under its name. APIERR_BADPARS for an unknown folder number.
GSErrCode ACAPI_ProjectSettings_GetSpecFolder(const API_SpecFolderID* specID,
                                              IO::Location* location);
