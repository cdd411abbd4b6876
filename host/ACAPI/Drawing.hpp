#pragma once

#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"

// Drawings placed on layouts: their link to the view they show and whether they are up to date.
// Main thread; failure injection under each function's name.

// Assumed: drawing links and statuses.
// The kinds of view a drawing shows.
using API_DrawingSourceTypeID = Int32;
constexpr API_DrawingSourceTypeID APIDrawingSource_Plan = 1;
constexpr API_DrawingSourceTypeID APIDrawingSource_Section = 2;
constexpr API_DrawingSourceTypeID APIDrawingSource_Detail = 3;
constexpr API_DrawingSourceTypeID APIDrawingSource_Elevation = 11;

// Assumed: drawing links and statuses.
// A drawing's link. Value-initialise before the call.
struct API_DrawingLinkInfo {
    Int32 linkStatus = 0;    // 1: the drawing is linked to a view of this project
    Int32 sourceStatus = 0;  // 1: that view still exists
    API_Guid viewGuid{};     // the navigator item of the view
    API_DrawingSourceTypeID viewType = 0;
};

// Assumed: drawing links and statuses.
// What ACAPI_Drawing_GetDrawingStatus answers.
constexpr Int32 APIDrawingStatus_UpToDate = 1;
constexpr Int32 APIDrawingStatus_Outdated = 2;  // the host is still updating it

// Assumed: drawing links and statuses.
// The link of the drawing element. APIERR_BADID for an element that is not a drawing.
GSErrCode ACAPI_Drawing_GetDrawingLink(const API_Guid* drawingGuid, API_DrawingLinkInfo* link);

// Assumed: drawing links and statuses.
// Whether the drawing is up to date. Every call is one look at it: a drawing the host updates
// on a schedule becomes up to date at the look the schedule names (see vhost::DrawingSchedule).
// APIERR_BADID for an element that is not a drawing (*status unchanged).
GSErrCode ACAPI_Drawing_GetDrawingStatus(const API_Guid* drawingGuid, Int32* status);
