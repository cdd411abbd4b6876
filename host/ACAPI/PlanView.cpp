/*
 * Answers the plan window's zoom and pixel queries from the current model's plan window and
 * records zoom requests on the view channel. Reading and converting leave the window as it is.
 * Only ACAPI_View_Zoom with a box alters it.
 */
#include "ACAPI/PlanView.hpp"

#include <string>

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"

namespace {

const vhost::PlanWindow& ThePlan() {
    return vhost::Host::Current()->GetModel().GetPlanWindow();
}

}  // namespace

GSErrCode ACAPI_View_GetZoom(API_Box* box, API_Tranmat* tranmat) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_GetZoom")) return err;
    // Each output is filled only when its pointer is given, so a caller can ask for the box alone
    // or the matrix alone.
    if (box != nullptr) *box = ThePlan().GetZoomBox();
    if (tranmat != nullptr) *tranmat = ThePlan().GetTranmat();
    return NoError;
}

GSErrCode ACAPI_View_PixelToModel(const API_Point* pixel, API_Coord* coord) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_PixelToModel")) return err;
    if (pixel == nullptr || coord == nullptr) return APIERR_BADPARS;
    // A false answer from the plan window's conversion maps to APIERR_GENERAL.
    return ThePlan().PixelToModel(pixel->h, pixel->v, coord) ? NoError : APIERR_GENERAL;
}

// The transformation argument is unnamed and ignored. Only the box decides what happens.
GSErrCode ACAPI_View_Zoom(const API_Box* zoomBox, const API_Tranmat*) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_Zoom")) return err;
    vhost::Model& model = vhost::Host::Current()->GetModel();
    // Zoom to fit changes nothing in the model. It only logs the front window's kind as a number.
    if (zoomBox == nullptr) {
        vhost::Record(vhost::channel::View,
                      "zoom to fit: " + std::to_string(model.GetFrontWindow().kind));
        return NoError;
    }
    // A box the plan window rejects returns APIERR_BADPARS and records nothing. A box it accepts
    // is logged with std::to_string's default formatting of each coordinate.
    if (!model.GetPlanWindow().SetZoomBox(*zoomBox)) return APIERR_BADPARS;
    vhost::Record(vhost::channel::View, "zoom box: " + std::to_string(zoomBox->xMin) + " " +
                                            std::to_string(zoomBox->yMin) + " " +
                                            std::to_string(zoomBox->xMax) + " " +
                                            std::to_string(zoomBox->yMax));
    return NoError;
}
