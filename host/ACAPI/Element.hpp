#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

// Elements, selection, zoom and the front window: the model calls of the host's C API. Every
// function must be called on the host's main thread and answers NoError or an APIERR_ code.

// Element type numbers. 0 to 69 are the host's element types (1 wall, 6 object, 30 drawing, ...);
// the model may hold elements of other numbers, which have no name and no selection kind.
using API_ElemTypeID = Int32;

// Assumed: selection, element headers and lists, window kinds, zoom.
constexpr API_ElemTypeID API_ZombieElemID = 0;
constexpr API_ElemTypeID API_WallID = 1;
constexpr API_ElemTypeID API_ObjectID = 6;
constexpr API_ElemTypeID API_CutPlaneID = 25;  // a section marker
constexpr API_ElemTypeID API_DrawingID = 30;
constexpr API_ElemTypeID API_ElevationID = 33;  // an elevation marker
constexpr API_ElemTypeID API_LastElemTypeID = 69;

using API_ElemVariationID = UInt32;
constexpr API_ElemVariationID APIVarId_Generic = 0;

// Assumed: selection, element headers and lists, window kinds, zoom.
// An element type as the host names it: the type number, a variation (0: none) and a
// classification (null: none).
struct API_ElemType {
    API_ElemTypeID typeID = API_ZombieElemID;
    API_ElemVariationID variationID = APIVarId_Generic;
    API_Guid classificationID{};
};

// Assumed: selection, element headers and lists, window kinds, zoom.
// The header every element has.
struct API_Elem_Head {
    API_ElemType type;
    API_Guid guid{};
    Int32 layer = 0;     // layer index, 1 = the first layer
    Int16 floorInd = 0;  // story index, 0 = ground floor
};

// Assumed: selection, element headers and lists, window kinds, zoom.
// Selection-record kind. The kind of an element of type t (1 to 69) is APINeig_FirstElemKind + t;
// other types have none.
using API_NeigID = Int32;
constexpr API_NeigID APINeig_None = 0;
constexpr API_NeigID APINeig_FirstElemKind = 1000;

// One selected element: its kind and its identifier.
struct API_Neig {
    // Assumed: selection, element headers and lists, window kinds, zoom.
    API_NeigID neigID = APINeig_None;
    API_Guid guid{};
    Int32 inIndex = 0;
};

enum API_SelTypeID : Int32 { API_SelEmpty = 0, API_SelElems = 1, API_MarqueePoly = 2 };

// Assumed: selection, element headers and lists, window kinds, zoom.
// What comes with a selection read. The marquee's coordinates, when there are any, are a host
// memory handle the caller releases with BMKillHandle.
struct API_SelectionInfo {
    API_SelTypeID typeID = API_SelEmpty;
    Int32 sel_nElem = 0;
    GSHandle marqueeCoords = nullptr;
};

// Assumed: selection, element headers and lists, window kinds, zoom.
// Element list filter flags; an element passes when it meets every flag given.
// 0x02: on a shown layer. 0x20: independent (not placed into another element, as a door is into
// its wall). 0x80: inside the 3D window's cropped view: not hidden in 3D and not wholly in a
// cut-away half-space while the cutting planes are on (an element without a box counts as
// inside).
using API_ElemFilterFlags = GSFlags;
constexpr API_ElemFilterFlags APIFilt_None = 0;
constexpr API_ElemFilterFlags APIFilt_OnVisLayer = 0x02;
constexpr API_ElemFilterFlags APIFilt_IsIndependent = 0x20;
constexpr API_ElemFilterFlags APIFilt_IsInCroppedView = 0x80;

// Assumed: selection, element headers and lists, window kinds, zoom.
// Front window kinds.
enum API_WindowTypeID : Int32 {
    APIWind_FloorPlanID = 1,
    APIWind_SectionID = 2,
    APIWind_DetailID = 3,
    APIWind_3DModelID = 4,
    APIWind_LayoutID = 5,
};

// Assumed: selection, element headers and lists, window kinds, zoom.
struct API_WindowInfo {
    API_WindowTypeID typeID = APIWind_FloorPlanID;
    API_Guid viewGuid{};  // the navigator item whose view the window shows; null when none
    Int32 index = 0;      // "CHWD" to a floor plan: the story it shows
};

// Assumed: selection, element headers and lists, window kinds, zoom.
// Reads the header of the element head->guid names. APIERR_BADID for an unknown identifier.
GSErrCode ACAPI_Element_GetHeader(API_Elem_Head* head);
// Lists the identifiers of every element of the type, in creation order. A non-zero variation or
// classification lists only elements that carry it. renovationFilter names a renovation filter
// to apply, null for none; this host has no renovation filters and answers APIERR_BADPARS for
// one.
GSErrCode ACAPI_Element_GetElemList(const API_ElemType& type, GS::Array<API_Guid>* elemList,
                                    API_ElemFilterFlags filterBits,
                                    const API_Guid* renovationFilter);
// The element's 3D box in model coordinates. APIERR_BADID for an unknown element, APIERR_GENERAL
// for an element without a 3D body.
GSErrCode ACAPI_Element_CalcBounds(const API_Elem_Head* elemHead, API_Box3D* box);
// The selection-record kind of an element type; APIERR_BADELEMENTTYPE for a type without one.
GSErrCode ACAPI_Element_ElemTypeToNeigID(const API_ElemType& type, API_NeigID* neigID);
// Element events of an observed element reach the element observer (ACAPI/Notification.hpp).
// The flags are kept with the observer (vhost::Model::ObserverFlags); every event of an observed
// element is reported whatever they are. Attaching again replaces them.
GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, GSFlags flags);
GSErrCode ACAPI_Element_DetachObserver(const API_Guid& guid);

// Assumed: selection, element headers and lists, window kinds, zoom.
// The selected elements in selection order. APIERR_NOSEL when nothing is selected (selNeigs is
// then empty and the info says API_SelEmpty). The two flags restrict what is listed; this host
// models neither restriction and answers APIERR_BADPARS when either is on.
GSErrCode ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GS::Array<API_Neig>* selNeigs,
                              bool firstRestriction, bool secondRestriction);
GSErrCode ACAPI_Selection_DeselectAll();
// add = true adds the records to the selection (an element already selected stays where it is);
// add = false removes them. Every record must name an existing element (APIERR_BADID) with its
// own kind or kind APINeig_None (the element's kind is then taken; APIERR_BADPARS for another
// kind), else nothing changes.
GSErrCode ACAPI_Selection_Select(const GS::Array<API_Neig>& selNeigs, bool add);

// Assumed: selection, element headers and lists, window kinds, zoom.
// Zooms the front window to the selected elements.
GSErrCode ACAPI_View_ZoomToSelected();

// Assumed: selection, element headers and lists, window kinds, zoom.
GSErrCode ACAPI_Window_GetCurrentWindow(API_WindowInfo* windowInfo);
// Request "CHWD": brings a window to the front; its database becomes current. Type 1 without a
// viewGuid: the floor plan showing story `index` (it becomes the active story; APIERR_BADINDEX for
// an unknown story); type 4 without a viewGuid: the 3D window; otherwise the view of the
// navigator item viewGuid (a layout: the layout's navigator guid), which must be of that kind
// (APIERR_BADWINDOW). Tells the add-on when the front window changes.
GSErrCode ACAPI_Window_ChangeWindow(const API_WindowInfo* windowInfo);
