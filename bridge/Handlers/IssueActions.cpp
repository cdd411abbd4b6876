/*
 * Answers the issue pages' questions about which actions apply to an issue and a viewpoint, and
 * carries out changes to an issue in place. LookUpCachedIssue keeps one issue in
 * AppState::CachedIssue so repeated action queries for the same id do not fetch again; quick
 * update and archive reset that cache afterwards so the next query fetches anew. The action
 * answers combine the issue with whether a model window is active. OpenIssueOnWeb builds the
 * issue's web address from the hub name, the configured host, the project id and the issue number,
 * and hands it to the shell.
 */
#include "Handlers/IssueActions.hpp"

#include <string>

#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "Handlers/IssueList.hpp"
#include "Handlers/MainPalette.hpp"
#include "Handlers/MarkerTracking.hpp"
#include "Json/Report.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"
#include "Shell/OpenWithShell.hpp"
#include "Url/Url.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

// The first viewpoint whose id matches; viewpoints without an id are never returned.
const pellaro::models::Viewpoint* FindViewpoint(const pellaro::models::Issue& issue,
                                                Int32 viewpointId) {
    for (const pellaro::models::Viewpoint& viewpoint : issue.Viewpoints) {
        if (viewpoint.Id.HasValue() && viewpoint.Id.Get() == viewpointId) return &viewpoint;
    }
    return nullptr;
}

bool SelectsElements(const pellaro::models::Viewpoint& viewpoint) {
    return viewpoint.ViewState.HasValue() && !viewpoint.ViewState.Get().SelectedElements.IsEmpty();
}

}  // namespace

// The active project is checked before the cache, so no cached issue is served without one. A
// failed fetch returns nothing and keeps the previous cache; a successful one replaces it, so only
// the latest fetched issue is held.
std::optional<pellaro::models::Issue> LookUpCachedIssue(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return std::nullopt;
    if (state->CachedIssue && state->CachedIssue->Id.HasValue() &&
        state->CachedIssue->Id.Get() == issueId)
        return state->CachedIssue;
    auto issue = PellaroClient::GetInstance()->GetIssue(active->hubId, active->projectId, issueId);
    if (issue) state->CachedIssue = issue;
    return issue;
}

mirlec::webmodels::response::IssueActions GetIssueActions(
    const mirlec::webmodels::requests::ViewpointActions& request) {
    mirlec::webmodels::response::IssueActions actions;
    const bool modelWindow = InModelWindow();
    // A request without an issue id gets an answer with no member set.
    if (!request.IssueId.HasValue()) return actions;
    const auto issue = LookUpCachedIssue(request.IssueId.Get());
    if (!issue) return actions;

    actions.CanEditIssue.Set(true);
    actions.CanOpenOnWeb.Set(true);
    actions.CanArchive.Set(true);
    actions.CanAddFromLocation.Set(modelWindow);
    actions.CanAddFromCurrentView.Set(modelWindow);
    // These three start false and only the loop below can set them.
    actions.CanToggleShowHidePinPoints.Set(false);
    actions.CanRestoreViewState.Set(false);
    actions.CanIsolate.Set(false);
    for (const pellaro::models::Viewpoint& viewpoint : issue->Viewpoints) {
        // Any one viewpoint with a pinpoint position enables the toggle for the whole issue.
        if (viewpoint.Pinpoint.HasValue() && viewpoint.Pinpoint.Get().Position.HasValue())
            actions.CanToggleShowHidePinPoints.Set(true);
        // Only the requested viewpoint decides restore and isolate, both from whether its view
        // state selects elements: 3 selected elements set both true, an empty selection both
        // false, and with no viewpoint of that id they stay false.
        if (request.ViewPointId.HasValue() && viewpoint.ViewState.HasValue() &&
            viewpoint.Id.HasValue() && viewpoint.Id.Get() == request.ViewPointId.Get()) {
            const bool selects = SelectsElements(viewpoint);
            actions.CanRestoreViewState.Set(selects);
            actions.CanIsolate.Set(selects);
        }
    }
    actions.SpheresActive.Set(markers::HasSpheresForIssue(*issue));
    return actions;
}

mirlec::webmodels::response::ViewpointActions GetViewpointActions(
    const mirlec::webmodels::requests::ViewpointActions& request) {
    mirlec::webmodels::response::ViewpointActions actions;
    const bool modelWindow = InModelWindow();
    if (!request.IssueId.HasValue() || !request.ViewPointId.HasValue()) return actions;
    const auto issue = LookUpCachedIssue(request.IssueId.Get());
    if (!issue) return actions;
    const pellaro::models::Viewpoint* viewpoint = FindViewpoint(*issue, request.ViewPointId.Get());
    if (viewpoint == nullptr) return actions;
    actions.CanOpen.Set(viewpoint->PerspectiveCamera.HasValue());
    // Updating depends only on being in a model window, not on the viewpoint's content.
    actions.CanUpdateViewpoint.Set(modelWindow);
    return actions;
}

bool IssueQuickUpdate(const mirlec::webRequestModels::QuickUpdateIssue& request) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active || !request.IssueId.HasValue()) return false;
    const auto client = PellaroClient::GetInstance();
    // Fetched fresh rather than from the cache, so the body carries the service's current values
    // for every field the request leaves unset.
    const auto issue = client->GetIssue(active->hubId, active->projectId, request.IssueId.Get());
    if (!issue || !issue->Id.HasValue()) return false;

    pellaro::models::requests::put::Issue body(*issue);
    if (request.AssignedTo.HasValue()) body.AssignedToUserId.Set(request.AssignedTo.Get());
    if (request.PriorityId.HasValue()) body.PriorityId.Set(request.PriorityId.Get());
    if (request.StatusId.HasValue()) body.StatusId.Set(request.StatusId.Get());
    if (request.TypeId.HasValue()) body.TypeId.Set(request.TypeId.Get());
    const bool updated =
        client->UpdateIssue(active->hubId, active->projectId, issue->Id.Get(), body).has_value();
    // Cleared whether or not the update succeeded.
    state->CachedIssue.reset();
    return updated;
}

bool ArchiveIssue(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    const bool archived =
        PellaroClient::GetInstance()->ArchiveIssue(active->hubId, active->projectId, issueId);
    // The cache is cleared and the list refreshed even when archiving failed.
    state->CachedIssue.reset();
    RefreshMainPalette("ApplyFilter();");
    return archived;
}

bool OpenIssueOnWeb(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    // A hub without a name gives the empty text, which the label check then decides on.
    const std::string hubName =
        state->ActiveHub->Name.HasValue() ? state->ActiveHub->Name.Get().ToUtf8() : std::string();
    // The hub's name becomes the first label of the web page host: one DNS label, so that it
    // cannot change which host the address names.
    if (!network::IsHostLabel(hubName)) {
        ReportMessage("The issue cannot be opened on the web: the hub's name is not a host name.");
        return false;
    }
    const auto issue =
        PellaroClient::GetInstance()->GetIssue(active->hubId, active->projectId, issueId);
    if (!issue || !issue->Number.HasValue()) return false;

    // The hub name, then a dot and the configured web host when a configuration exists, then the
    // project id and the issue's number, not its id.
    std::string address = "https://" + hubName;
    if (ConfigService::GetInstance()->GetConfiguration())
        address += "." + configuration::DeploymentSettings::Current().webPageHost.ToUtf8();
    address += "/Projects/" + std::to_string(active->projectId) + "/Issues/" +
               std::to_string(issue->Number.Get());
    // True once the address is handed to the shell; the shell's own outcome is not checked.
    OpenWithShell("open", address);
    return true;
}

}  // namespace mirlec::services::WebIncommingInteractions
