/*
 * Answers the link and up-to-date status of drawing elements. FindDrawing returns an element only
 * when it carries drawing data, so an unknown GUID and a non-drawing element both give
 * APIERR_BADID. The status call changes state: each successful call counts one more look at the
 * drawing.
 */
#include "ACAPI/Drawing.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace {

vhost::Element* FindDrawing(const API_Guid* guid) {
    vhost::Element* element = vhost::Host::Current()->GetModel().FindElement(APIGuid2GSGuid(*guid));
    // An element without drawing data is treated like an unknown one.
    return element != nullptr && element->drawing ? element : nullptr;
}

}  // namespace

GSErrCode ACAPI_Drawing_GetDrawingLink(const API_Guid* drawingGuid, API_DrawingLinkInfo* link) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Drawing_GetDrawingLink")) return err;
    if (drawingGuid == nullptr || link == nullptr) return APIERR_BADPARS;
    const vhost::Element* drawing = FindDrawing(drawingGuid);
    if (drawing == nullptr) return APIERR_BADID;
    link->linkStatus = drawing->drawing->linkStatus;
    link->sourceStatus = drawing->drawing->sourceStatus;
    link->viewGuid = GSGuid2APIGuid(drawing->drawing->viewGuid);
    link->viewType = drawing->drawing->viewType;
    return NoError;
}

GSErrCode ACAPI_Drawing_GetDrawingStatus(const API_Guid* drawingGuid, Int32* status) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Drawing_GetDrawingStatus")) return err;
    if (drawingGuid == nullptr || status == nullptr) return APIERR_BADPARS;
    vhost::Element* drawing = FindDrawing(drawingGuid);
    // On APIERR_BADID no look is counted and *status is untouched.
    if (drawing == nullptr) return APIERR_BADID;
    vhost::DrawingData& data = *drawing->drawing;
    // The count rises before the comparison, so the first call is look 1. With upToDateAtLook 3,
    // calls 1 and 2 answer Outdated and call 3 onward answers UpToDate. A negative value always
    // gives Outdated.
    ++data.looks;
    const Int32 at = data.schedule.upToDateAtLook;
    *status = at >= 0 && data.looks >= at ? APIDrawingStatus_UpToDate : APIDrawingStatus_Outdated;
    return NoError;
}
