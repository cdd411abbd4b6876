#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"
#include "GSRoot/Definitions.hpp"

// Reading an element's own data: drawings on a layout and the section and elevation markers of
// the model. Main thread; failure injection under each function's name.

// Assumed: drawings and section/elevation markers of sheet sections.
// A drawing placed on a layout (element type 30). Layout coordinates are metres of paper, the
// paper size (ACAPI/Layout.hpp) millimetres. The drawing shows the model at ratio x magnification
// (0.01 and 1 for 1:100), turned by angle on the paper.
struct API_DrawingType {
    char name[256] = {};  // NUL-terminated, in the host's default code
    double ratio = 1.0;   // the drawing's scale ratio
    double magnification = 1.0;
    double angle = 0.0;     // radians, counter-clockwise on the paper
    API_Coord pos{};        // the placement point on the layout
    API_Coord origin{};     // where the model origin of the drawing's view lies on the layout
    API_Guid sourceGuid{};  // the navigator item of the view the drawing was made from
};

// Assumed: drawings and section/elevation markers of sheet sections.
// A section marker (type 25) or an elevation marker (type 33) in the model, with its three
// reference guids.
struct API_MarkerType {
    API_Guid viewGuid{};     // first reference: the navigator item of the view the marker makes
    API_Guid drawingGuid{};  // second reference: the drawing (or its source) that shows the view
    API_Guid linkedGuid{};   // third reference: what the view's navigator item links to
};

struct API_Element;
struct API_ElementMemo;

// Assumed: drawings and section/elevation markers of sheet sections.
// Reads a marker's coordinate lists into *memo (value-initialised). APIERR_BADID for an unknown
// element, APIERR_BADELEMENTTYPE for an element without coordinate lists.
GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo);

namespace vhost {
struct Element;
// What ACAPI_Element_Get adds for drawings and markers; the memo's coordinate lists released.
void FillLayoutData(const Element& element, API_Element* record);
void DisposeMemoCoords(API_ElementMemo* memo);
}  // namespace vhost

// The element record itself (ACAPI_Element_Get, the memo and its release) is shared with the
// object elements.
#include "ACAPI/ElementRecord.hpp"  // IWYU pragma: export
