#pragma once

// Page handlers: the issue edit dialogs. One issue is edited in "Edit Issue", several at once in
// "Edit Multiple Issues"; the dialog's page reads the issue under edit and ends with a publish
// (or "editDialogCancel", see DialogClosers).

#include <optional>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// "editIssue": posts the step that fetches the issue, puts it under edit (a single edit) and shows
// "Edit Issue" with its page loaded again; true at once. An issue that cannot be fetched opens no
// window.
bool EditIssue(Int32 issueId);

// "editIssues": posts the step that starts a multiple edit of the issues, in the page's order,
// fetches the first one, puts it under edit and shows "Edit Multiple Issues" with its page loaded
// again; true at once. Without any id nothing is posted.
bool EditIssues(const GS::Array<Int32>& issueIds);

// "editDialogGetActiveIssue": the issue under edit as its page reads it; none before any.
std::optional<mirlec::webmodels::requests::EditIssue> EditDialogGetActiveIssue();

// "editDialogPublish": a single edit sends the whole issue (keeping its default viewpoint when the
// page leaves it out) and then every edited viewpoint image; a multiple edit sends one partial
// update of the fields a multiple edit supports to all its issues. Either way the dialog closes,
// the issue list is refreshed and the edited images are dropped. Whether the service took the
// issue update; false without an issue under edit or an active project, with nothing sent.
bool EditDialogPublish(const mirlec::webmodels::requests::UpdateIssue& request);

}  // namespace mirlec::services::WebIncommingInteractions
