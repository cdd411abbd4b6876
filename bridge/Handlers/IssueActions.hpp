#pragma once

// Page handlers: what the issue pages may offer for an issue and a viewpoint, and the changes
// they make to an issue in place: quick update, archive, open on the web.

#include <optional>

#include "GSRoot/Definitions.hpp"
#include "Models/IssueRecords.hpp"
#include "WebModels/PageAnswers.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// The issue of the active project, with its viewpoints: the cached one when it has this id,
// else fetched and cached. Nothing without an active project or when the service has none.
std::optional<pellaro::models::Issue> LookUpCachedIssue(Int32 issueId);

// "getIssueActions": the actions for the issue and, for the viewpoint the request names, whether
// it can be restored and isolated; no member set when the issue is not found.
mirlec::webmodels::response::IssueActions GetIssueActions(
    const mirlec::webmodels::requests::ViewpointActions& request);

// "getViewpointActions": whether the viewpoint can be opened (it has a perspective camera) and
// updated from the view; no member set when the issue or the viewpoint is not found.
mirlec::webmodels::response::ViewpointActions GetViewpointActions(
    const mirlec::webmodels::requests::ViewpointActions& request);

// "issueQuickUpdate": sends the issue again with the assignee, priority, status and type the
// request sets. Whether the service took it.
bool IssueQuickUpdate(const mirlec::webRequestModels::QuickUpdateIssue& request);

// "archiveIssue": archives the issue and refreshes the issue list. Whether the service took it.
bool ArchiveIssue(Int32 issueId);

// "openIssueOnWeb": opens the issue's page in the system browser. False when the issue is not
// found or the hub's name cannot be the first label of a host name (reported).
bool OpenIssueOnWeb(Int32 issueId);

}  // namespace mirlec::services::WebIncommingInteractions
