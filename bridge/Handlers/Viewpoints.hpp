#pragma once

// Page handlers: viewpoints captured from the host's view and sent to an issue, and an issue's
// viewpoint brought back into the host's view or selection.

#include <optional>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "addViewpointFromLocation": lets the user pick a model point, places a marker sphere there and
// adds the current view with that point as its location to the issue; the sphere is tagged with
// the new viewpoint. False when the pick was cancelled (no sphere is placed), without an active
// project or when the service did not create the viewpoint.
bool AddViewpointFromLocation(Int32 issueId);

// "addViewpointFromView": adds the current view to the issue. Whether the service created it.
bool AddViewpointFromView(Int32 issueId);

// "updateViewpoint": replaces the request's viewpoint by the current view. Whether the service
// took it.
bool UpdateViewpoint(const mirlec::webmodels::requests::ViewpointActions& request);

// "openViewpoint": fetches the viewpoint and restores it in the host's view. False when it is not
// found.
bool OpenViewpoint(const mirlec::webmodels::requests::ViewpointActions& request);

// "restoreViewstate": selects exactly the elements the viewpoint of the (cached) issue selected;
// a viewpoint that selected nothing deselects everything. False when it is not found.
bool RestoreViewstate(const mirlec::webmodels::requests::ViewpointActions& request);

// "isolate": selects the viewpoint's selected elements and shows the selection in the 3D window;
// nothing changes when it selected nothing. False when it is not found.
bool Isolate(const mirlec::webmodels::requests::ViewpointActions& request);

// "extractViewpoint": captures the current view; its picture as a PNG data address, none when no
// picture could be had or without an active project.
std::optional<GS::UniString> ExtractViewpoint();

}  // namespace mirlec::services::WebIncommingInteractions
