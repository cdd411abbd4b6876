/*
 * Fills a viewpoint body from a fetched viewpoint field by field, moving the view state to its
 * differently named member.
 */
#include "Models/Requests/ViewpointBodies.hpp"

#include "Models/Detail/Conversions.hpp"

namespace pellaro::models::requests::put {

using namespace pellaro::models::detail;

Viewpoint::Viewpoint(const pellaro::models::Viewpoint& viewpoint) {
    CopyValue(ViewType, viewpoint.ViewType);
    CopyValue(PerspectiveCamera, viewpoint.PerspectiveCamera);
    CopyValue(OrthogonalCamera, viewpoint.OrthogonalCamera);
    CopyValue(ViewpointViewState, viewpoint.ViewState);
    CopyValue(ViewName, viewpoint.ViewName);
    CopyValue(ModelName, viewpoint.ModelName);
    // Without a pinpoint the location stays unset; the pinpoint's name and elements are not sent.
    if (viewpoint.Pinpoint.HasValue()) CopyValue(ManualLocation, viewpoint.Pinpoint.Get().Position);
}

}  // namespace pellaro::models::requests::put
