#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/Attribute.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/ElementData.hpp"
#include "ACAPI/LibraryPart.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

// Element records: defaults, creation, reading, deletion and the add-on's user data. Main
// thread; failure injection under each function's name. Creating, deleting and writing user data
// change the model: each needs an undoable command (ACAPI/Undo.hpp). Value-initialise every
// record before a call.

// Assumed: marker spheres: create, read, delete, user data.
// An object placed from a library part.
struct API_ObjectType {
    Int32 libInd = 0;            // the library part, from 1
    API_Coord pos{};             // its origin in the plan
    double level = 0.0;          // its origin's height above its story's level
    double xRatio = 0.0;         // size A
    double yRatio = 0.0;         // size B
    API_AttributeIndex mat = 0;  // its material
    double angle = 0.0;          // radians
};

// Assumed: marker spheres: create, read, delete, user data.
struct API_Element {
    API_Elem_Head header;
    API_ObjectType object{};  // for API_ObjectID
    API_DrawingType drawing;  // type 30
    API_MarkerType marker;    // types 25 and 33
};

// Assumed: marker spheres: create, read, delete, user data.
// What comes with an element beyond its record: an object's parameters (the further ones beyond
// A and B), a handle of entries.
// A marker's memo holds its coordinate lists instead (ACAPI/ElementData.hpp).
struct API_ElementMemo {
    API_AddParType** params = nullptr;
    API_Coord** mainCoords = nullptr;
    API_Coord** distCoords = nullptr;
    API_Coord** depthCoords = nullptr;
};

// Assumed: marker spheres: create, read, delete, user data.
// The add-on's data on an element: a version and a platform value (16 bits each), flags and the
// bytes in a host memory handle.
struct API_ElementUserData {
    UInt16 dataVersion = 0;
    UInt16 platformSign = 0;
    GSFlags flags = 0;
    GSHandle dataHdl = nullptr;
};

// Assumed: marker spheres: create, read, delete, user data.
// The default element of header.type (objects only: APIERR_BADELEMENTTYPE else): layer 1, the
// active story, library part 0, size 1 x 1, material 0; the memo gets no parameters.
GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo);
// Creates an object from the record and the memo's parameters (memo may be null) and answers its
// new guid and header. The story must exist and the library part and material be known
// (APIERR_BADINDEX), sizes and position finite (APIERR_BADPARS). An object whose part's 3D script
// starts with "SPHERE <r>" (r a number, A or B) gets a box of half-size r around its origin;
// others have no 3D body. Tells the add-on's new-element handlers.
GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo);
// Reads the element header.guid names. APIERR_BADID for an unknown one.
GSErrCode ACAPI_Element_Get(API_Element* element);
// Deletes the listed elements (the events go to observers of each). Every one must exist
// (APIERR_BADID, nothing deleted).
GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& elemGuids);
// Releases the memo's handles.
GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo);

// Assumed: marker spheres: create, read, delete, user data.
// Reads the element's user data: version, platform, flags and a new handle with a copy of the
// bytes (the caller releases it). An element without user data answers NoError with everything 0
// and no handle.
GSErrCode ACAPI_Element_GetUserData(const API_Elem_Head* elemHead, API_ElementUserData* userData);
// Stores the user data: all the handle's bytes; a null handle removes the user data.
GSErrCode ACAPI_Element_SetUserData(const API_Elem_Head* elemHead,
                                    const API_ElementUserData* userData);
