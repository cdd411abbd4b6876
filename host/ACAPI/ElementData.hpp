#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"
#include "GSRoot/Definitions.hpp"

// Reading an element's own data: drawings on a layout and the section and elevation markers of
// the model. Main thread; failure injection under each function's name.

// A drawing placed on a layout (element type 30). Layout coordinates are metres of paper, the
// paper size (ACAPI/Layout.hpp) millimetres. The drawing shows the model at ratio x magnification
// (0.01 and 1 for 1:100), turned by angle on the paper.
struct API_DrawingType {
    char name[256] = {};  // NUL-terminated UTF-8 (the host's code page)
    double ratio = 1.0;   // the drawing's scale ratio
    double magnification = 1.0;
    double angle = 0.0;     // radians, counter-clockwise on the paper
    API_Coord pos{};        // the placement point on the layout
    API_Coord origin{};     // where the model origin of the drawing's view lies on the layout
    API_Guid sourceGuid{};  // the navigator item of the view the drawing was made from
};

// A section marker (type 25) or an elevation marker (type 33) in the model, with its three
// reference guids.
struct API_MarkerType {
    API_Guid viewGuid{};     // first reference: the navigator item of the view the marker makes
    API_Guid drawingGuid{};  // second reference: the drawing (or its source) that shows the view
    API_Guid linkedGuid{};   // third reference: what the view's navigator item links to
};

// An element as ACAPI_Element_Get reads it: its header and, for its type, its own data.
struct API_Element {
    API_Elem_Head header;
    API_DrawingType drawing;  // type 30
    API_MarkerType marker;    // types 25 and 33
};

// A marker's coordinate lists (host memory handles of API_Coord, the caller releases them with
// ACAPI_DisposeElemMemoHdls): the marker line's points, the points its distance is measured from
// and the points of its depth line. A list the element has not stays null.
struct API_ElementMemo {
    API_Coord** mainCoords = nullptr;
    API_Coord** distCoords = nullptr;
    API_Coord** depthCoords = nullptr;
};

// Reads the element element->header.guid names. APIERR_BADID for an unknown element.
GSErrCode ACAPI_Element_Get(API_Element* element);
// Reads a marker's coordinate lists into *memo (value-initialised). APIERR_BADID for an unknown
// element, APIERR_BADELEMENTTYPE for an element without coordinate lists.
GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo);
// Releases the memo's handles and nulls them. Any thread; never fails.
GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo);
