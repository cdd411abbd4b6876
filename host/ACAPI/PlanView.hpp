#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "GSRoot/Definitions.hpp"

// The floor plan window. Main thread; failure injection under each function's name.
//
// The plan window fills the main frame's work area (DG/MainFrame.hpp): its width in pixels is
// the work area's width times the integer part of the frame's scale factor, its height likewise.
// Its view may be rotated: view coordinates are model coordinates turned counter-clockwise by the
// view's angle phi about the origin.

// Assumed: the plan window zoom.
// Request "GZOM": box is the visible rectangle in view coordinates (model coordinates when the
// view is not rotated): the window's width spans xMin to xMax, its top row shows yMax, and both
// axes have the same pixels per model unit. tranmat, when given, is the view transformation
// (model to view): rows (cos phi, -sin phi, 0, 0), (sin phi, cos phi, 0, 0), (0, 0, 1, 0).
// Either pointer may be null.
GSErrCode ACAPI_View_GetZoom(API_Box* box, API_Tranmat* tranmat);

// Assumed: the plan window zoom.
// Request "PTOC": the model point (x, y) that the plan window shows at the pixel. Pixels count
// from the window's top left corner, h to the right and v down.
GSErrCode ACAPI_View_PixelToModel(const API_Point* pixel, API_Coord* coord);
// Request "ZOOM": zooms the front window. Without a zoom box it fits the window's whole content
// (the host redraws it); with one the plan window shows that box. Recorded on the "view" channel
// as "zoom to fit: <window kind>" or "zoom box: ...".
GSErrCode ACAPI_View_Zoom(const API_Box* zoomBox, const API_Tranmat* tranmat);
