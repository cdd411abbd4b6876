#pragma once

// Page handlers: the viewpoints window of an issue.

#include "GSRoot/Definitions.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "openViewpoints": fetches the issue with its viewpoints, makes it the edited issue and shows
// the "Viewpoints" window with its page loaded again. False when there is no active project or
// the issue is not found.
bool OpenViewpoints(Int32 issueId);

// "editDialogShowViewpoint": the edit page's viewpoint click; nothing to do; true.
bool EditDialogShowViewpoint(Int32 viewpointId);

}  // namespace mirlec::services::WebIncommingInteractions
