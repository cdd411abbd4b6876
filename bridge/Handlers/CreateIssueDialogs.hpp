#pragma once

// Page handlers: the issue creation dialogs. "Create Issue" (window 2) makes one issue from the
// current view, or from a point the user picks, marked by a temporary sphere until the dialog
// ends; "Create from views" (window 8) makes one issue per chosen 3D view. The opening functions
// post their step to the main thread and answer at once; the step shows the dialog, whose page
// then calls the others.

#include "GSRoot/Array.hpp"
#include "WebModels/PageAnswers.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "createIssue": posts OpenCreateIssueDialog; true.
bool CreateIssue();
// "createIssueFromLocation": clears the sphere-placed flag, posts
// OpenCreateIssueFromLocationDialog; true.
bool CreateIssueFromLocation();
// "createIssueFromViews": posts OpenCreateIssueFromViewsDialog; true.
bool CreateIssueFromViews();

// The posted steps; each does nothing without an active project. The plain and the views dialog
// forget the last picked point first.
void OpenCreateIssueDialog();
// Lets the user pick a point, then places the temporary sphere there and shows window 2 with the
// point as the location of the issue's viewpoint. A cancelled pick shows nothing; the main page's
// pick help is closed either way.
void OpenCreateIssueFromLocationDialog();
void OpenCreateIssueFromViewsDialog();

// "confirmCreateIssueDialog": sends the issue with the last captured view and its picture. When
// the service created it, the temporary sphere becomes the marker of the issue's first viewpoint
// (when that has a pinpoint); when it did not, the sphere is removed from the model. Closes
// window 2 and shows page 1 of the issue list. False only without an active project (nothing
// happens then); true whether the service created the issue or not.
bool ConfirmCreateIssueDialog(const mirlec::webmodels::requests::CreateIssue& request);

// "cancelCreateIssueDialog": removes the temporary sphere and closes window 2; true.
bool CancelCreateIssueDialog();

// "setIssueImage": the Base64 text's bytes, whatever picture they are, become the picture sent
// with the issue; they are not decoded. False, the picture kept and a debug line written, for
// text that carries no bytes (the empty text, text that is not Base64, Base64 of nothing). Its
// row refuses an argument that is not a text.
bool SetIssueImage(const GS::UniString& base64);

// "crt_views_GetAvailableViews": the view map's perspective views, then its axonometric ones,
// each in navigator order, as (guid text, name).
GS::Array<mirlec::webmodels::response::IdName> GetAvailableViews();

// "crt_views_Publish": one issue per chosen view, each opened and captured in turn and titled by
// the view's display name; a view that cannot be captured is skipped. Closes window 8 and shows
// page 1 of the issue list. False only without an active project (nothing happens then).
bool CreateIssuesFromViews(const mirlec::webmodels::requests::CreateIssue& request);

// A create dialog ended without confirmation (its close box included): the temporary sphere is
// removed from the model inside "removing temp sphere" and forgotten. Nothing without one.
void DiscardTemporarySphere();

}  // namespace mirlec::services::WebIncommingInteractions
