#include "ACAPI/PlanView.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/Host.hpp"
#include "Host/Model.hpp"

namespace {

const vhost::PlanWindow& ThePlan() {
    return vhost::Host::Current()->GetModel().GetPlanWindow();
}

}  // namespace

GSErrCode ACAPI_View_GetZoom(API_Box* box, API_Tranmat* tranmat) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_GetZoom")) return err;
    if (box != nullptr) *box = ThePlan().GetZoomBox();
    if (tranmat != nullptr) *tranmat = ThePlan().GetTranmat();
    return NoError;
}

GSErrCode ACAPI_View_PixelToModel(const API_Point* pixel, API_Coord* coord) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_View_PixelToModel")) return err;
    if (pixel == nullptr || coord == nullptr) return APIERR_BADPARS;
    return ThePlan().PixelToModel(pixel->h, pixel->v, coord) ? NoError : APIERR_GENERAL;
}
