#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

// Library parts and the project's libraries. Main thread; failure injection under each
// function's name. Value-initialise every record before a call.
//
// The project's library holds the parts this project made (the stand-in knows no others); each
// has an index from 1, a type, a name, a parent, its own unique id "{main}-{revision}" (each
// GUID in GS::Guid text form) and its sections. A part may live in a folder: saving it writes
// "<name>.gsm" there. The library list ("GLIB") has the project's embedded library, whose folder
// is "Embedded Library" under the host's root (vhost::LibraryStore can take it away for a test).

// Assumed: the marker sphere library part and the library list.
using API_LibTypeID = Int32;
constexpr API_LibTypeID APILib_ObjectID = 4;

// Assumed: the marker sphere library part and the library list.
struct API_LibPart {
    API_LibTypeID typeID = 0;
    Int32 index = 0;                // from 1
    char16_t docu_UName[256] = {};  // the name, UTF-16, NUL-terminated
    char parentUnID[128] = {};      // the unique id of the part it derives from
    char ownUnID[128] = {};         // filled by creation and search
    bool isTemplate = false;
    bool isPlaceable = false;
    // Creation: the folder the part goes into (null: none, the part is kept without a file).
    // Search: a new location of the part's folder (null when it has none); the caller deletes it.
    IO::Location* location = nullptr;
};

// Assumed: the marker sphere library part and the library list.
// UTF-16 for docu_UName: copies text, cut to capacity - 1 code units (at a character boundary),
// NUL-terminated. And back to text.
void APIUniStringToUTF16(const GS::UniString& text, char16_t* target, USize capacity);
GS::UniString APIUTF16ToUniString(const char16_t* text);

// Assumed: the marker sphere library part and the library list.
// Section types are four-character codes ('TXTC' is FourCharCode("TXTC")).
using API_LibPartSectionType = UInt32;
struct API_LibPartSection {
    API_LibPartSectionType sectType = 0;
    Int16 subIdent = 0;
};

// Assumed: the marker sphere library part and the library list.
// Parameters: name (UTF-8, NUL-terminated), type and value.
using API_AddParID = Int32;
constexpr API_AddParID APIParT_Length = 1;
constexpr API_AddParID APIParT_RealNum = 2;
constexpr API_AddParID APIParT_Integer = 3;
constexpr API_AddParID APIParT_Boolean = 4;
constexpr API_AddParID APIParT_CString = 5;
struct API_AddParType {
    char name[32] = {};
    API_AddParID typeID = 0;
    double value = 0.0;
    char text[256] = {};  // APIParT_CString
};

// Assumed: the marker sphere library part and the library list.
// What a parameter section says of the part beyond its parameters.
struct API_LibPartDetails {
    bool fixSize = false;      // the part cannot be resized
    bool autoHotspot = false;  // hotspots made from its box
};

// Assumed: the marker sphere library part and the library list.
// The project's libraries.
using API_LibraryTypeID = Int32;
constexpr API_LibraryTypeID API_EmbeddedLibrary = 1;
struct API_LibraryInfo {
    IO::Location location;
    GS::UniString name;
    API_LibraryTypeID libraryType = 0;
};

// Assumed: the marker sphere library part and the library list.
// Finds a part: by ownUnID when it is given, else by typeID (0: any) and name, exactly or
// ignoring case; with matchParent only a part whose parent is parentUnID. Fills index, ownUnID,
// parentUnID, isTemplate, isPlaceable and location. APIERR_BADNAME when no part matches.
GSErrCode ACAPI_LibraryPart_Search(API_LibPart* libPart, bool ignoreCase, bool matchParent);
// Creates a part from the record (a model change: it needs an undoable command) and answers its
// index and ownUnID. The part is then open for writing: its sections follow, and
// ACAPI_LibraryPart_Save ends it. A part of the same name in the same folder is replaced (same
// index, sections dropped) while overwriting is on ("OWLP"), else APIERR_LIBPARTEXISTS.
// APIERR_BADPARS for an empty name or type 0, APIERR_GENERAL while another part is open.
GSErrCode ACAPI_LibraryPart_Create(API_LibPart* libPart);
// Writing sections of the open part: one section at a time (APIERR_GENERAL otherwise).
GSErrCode ACAPI_LibraryPart_NewSection(const API_LibPartSection* section);
GSErrCode ACAPI_LibraryPart_WriteSection(Int32 nByte, GSConstPtr data);
GSErrCode ACAPI_LibraryPart_EndSection();
// Adds a whole section: the handle's bytes (or, without a handle, the NUL-terminated text).
GSErrCode ACAPI_LibraryPart_AddSection(const API_LibPartSection* section, GSConstHandle sectionHdl,
                                       GSConstPtr sectionStr);
// Builds the data of a parameter section ('DRAP') with A, B and the further parameters (addPars
// a handle of entries, or null for none) into a new handle the caller releases.
GSErrCode ACAPI_LibraryPart_BuildParamSection(const API_LibPart* libPart, API_AddParType** addPars,
                                              double a, double b, GSHandle* sectionHdl);
// Writes the details into parameter section data built above.
GSErrCode ACAPI_LibraryPart_SetParamDetails(const API_LibPart* libPart, GSHandle sectionHdl,
                                            const API_LibPartDetails* details);
// Ends writing the open part (libPart->index names it) and writes "<name>.gsm" into its folder.
GSErrCode ACAPI_LibraryPart_Save(API_LibPart* libPart);
// A part's default parameters from its parameter section: A, B and a new handle of the further
// ones (the caller releases it with ACAPI_DisposeAddParHdl). APIERR_BADINDEX for an unknown part,
// APIERR_GENERAL for a part without a parameter section.
GSErrCode ACAPI_LibraryPart_GetParams(Int32 libInd, double* a, double* b, Int32* addParNum,
                                      API_AddParType*** addPars);
GSErrCode ACAPI_DisposeAddParHdl(API_AddParType*** addPars);

// Assumed: the marker sphere library part and the library list.
// Request "OWLP": creation replaces a part of the same name and folder while mode is 1.
GSErrCode ACAPI_LibraryManagement_OverwriteLibPart(Int32 mode);
// Request "GLIB": the project's libraries and the index of its embedded library in the list (-1
// when it has none).
GSErrCode ACAPI_LibraryManagement_GetLibraries(GS::Array<API_LibraryInfo>* libraries,
                                               Int32* embeddedLibraryIndex);
