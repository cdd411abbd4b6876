#pragma once

#include "ACAPI/APIGeometry.hpp"
#include "ACAPI/APIGuid.hpp"
#include "GSRoot/Definitions.hpp"

// Point input: the user clicks a point in the front window. The stand-in's user is a queue of
// picked points that tests (vhost::PointInput, via the model) and devhost's `pick` line fill; a
// pick with an empty queue is the user cancelling. Main thread; failure injection under the
// function's name.

// Assumed: the picked location of a new issue.
// Cursor forms the window shows during the input; the stand-in records them only.
using API_CursorFormID = Int32;
constexpr API_CursorFormID APICursor_Default = 0;
constexpr API_CursorFormID APICursor_Point = 12;

// Assumed: the picked location of a new issue.
// Value-initialise before the call. The prompt is UTF-8, NUL-terminated.
struct API_GetPointType {
    char prompt[256] = {};
    bool changeFilter = false;  // the user may change what the pick snaps to (recorded only)
    API_CursorFormID cursorSet[14] = {};
    API_Guid guid{};  // the element the pick is bound to; null: none
    // Result.
    API_Coord3D pos{};  // the picked point, model coordinates
};

// Assumed: the picked location of a new issue.
// Request "IPOI": records "pick: <prompt>" on the "input" channel and takes the first queued
// point into pointInfo->pos; APIERR_CANCEL (and "pick cancelled") when the queue is empty.
GSErrCode ACAPI_UserInput_GetPoint(API_GetPointType* pointInfo);
