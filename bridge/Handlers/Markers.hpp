#pragma once

// Page handlers: showing and hiding the pinpoint markers of one issue or of all issues.

#include "GSRoot/Definitions.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "togglePinpoints": removes the issue's markers when it has some, else places them. False when
// there is no active project or the issue is not found.
bool TogglePinpoints(Int32 issueId);

// "showAllClashPinPoints" / "hideAllClashPinPoints": switches the markers on (the next issue list
// places them) or off (every marker removed) and refreshes the issue list; true.
bool SetAllClashPinPoints(bool state);
bool ShowAllClashPinPoints();
bool HideAllClashPinPoints();

}  // namespace mirlec::services::WebIncommingInteractions
