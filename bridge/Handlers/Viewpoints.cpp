/*
 * Page handlers for an issue's viewpoints: creating one from a picked point or from the current
 * view, updating, opening, replaying a selection and exporting a snapshot. New and updated
 * viewpoints come from snapshotting the current view into the shared state, whose CurrentViewpoint
 * and SnapshotImage are then sent. Every such change drops the cached issue and re-runs the main
 * palette's filter. Selection replays read the cached issue, while opening a viewpoint fetches it
 * from the service.
 */
#include "Handlers/Viewpoints.hpp"

#include <string>

#include "ACAPI/Automation.hpp"
#include "Capture/ViewpointService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Handlers/IssueActions.hpp"
#include "Handlers/MainPalette.hpp"
#include "Json/Base64.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"
#include "Spheres/SphereLib.hpp"
#include "Spheres/SphereTracker.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using mirlec::webmodels::requests::ViewpointActions;

// The request's viewpoint among the cached issue's viewpoints (the first with that id); none
// without both ids, an active project or the issue.
std::optional<pellaro::models::Viewpoint> CachedViewpoint(const ViewpointActions& request) {
    if (!request.IssueId.HasValue() || !request.ViewPointId.HasValue()) return std::nullopt;
    const auto issue = LookUpCachedIssue(request.IssueId.Get());
    if (!issue) return std::nullopt;
    const Int32 wanted = request.ViewPointId.Get();
    for (const pellaro::models::Viewpoint& viewpoint : issue->Viewpoints) {
        // The first match wins; viewpoints without an id never match.
        if (viewpoint.Id.HasValue() && viewpoint.Id.Get() == wanted) return viewpoint;
    }
    return std::nullopt;
}

// Sends the current view as a new viewpoint of the issue; the cached issue no longer shows the
// issue's viewpoints, so it is dropped, and the issue list is refreshed.
std::optional<pellaro::models::Viewpoint> SendNewViewpoint(AppState& state,
                                                           const AppState::ActiveContext& active,
                                                           Int32 issueId) {
    // The snapshot is written into the shared state, so CurrentViewpoint and SnapshotImage hold
    // the latest call's view; with no CurrentViewpoint, nothing is sent.
    state.SnapshotCurrentView();
    if (!state.CurrentViewpoint) return std::nullopt;
    auto created = PellaroClient::GetInstance()->CreateViewpoint(
        active.hubId, active.projectId, issueId, *state.CurrentViewpoint, state.SnapshotImage);
    // The cache is cleared and the list refreshed even when the service created nothing.
    state.CachedIssue.reset();
    RefreshMainPalette("ApplyFilter();");
    return created;
}

}  // namespace

bool AddViewpointFromLocation(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    const auto spheres = SphereLib::GetInstance();
    // Without a picked point the request ends before any sphere or viewpoint is made.
    const auto picked = spheres->PickPoint();
    if (!picked) return false;
    const API_Guid sphere = spheres->CreateSphere(picked->pos);
    // The point is recorded before SendNewViewpoint takes its snapshot.
    state->SetPickedLocation(picked->pos.x, picked->pos.y, picked->pos.z);

    const auto created = SendNewViewpoint(*state, *active, issueId);
    if (!created) return false;
    // The sphere is tagged and tracked under the new viewpoint only when the service returned an
    // id and a non-null sphere guid exists.
    if (created->Id.HasValue() && sphere != API_Guid{}) {
        const auto tracker = SphereTracker::GetInstance();
        tracker->TagSphere(issueId, created->Id.Get(), sphere);
        tracker->AddSphere(created->Id.Get(), sphere);
    }
    return true;
}

bool AddViewpointFromView(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    // The same path as from a location, but without a picked point or a sphere.
    return SendNewViewpoint(*state, *active, issueId).has_value();
}

bool UpdateViewpoint(const ViewpointActions& request) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active || !request.IssueId.HasValue() || !request.ViewPointId.HasValue()) return false;
    // The viewpoint is replaced by a fresh snapshot of the current view, not by data carried in
    // the request.
    state->SnapshotCurrentView();
    if (!state->CurrentViewpoint) return false;
    const bool updated = PellaroClient::GetInstance()
                             ->UpdateViewpoint(active->hubId, active->projectId,
                                               request.IssueId.Get(), request.ViewPointId.Get(),
                                               *state->CurrentViewpoint, state->SnapshotImage)
                             .has_value();
    // The cache is dropped and the list refreshed whether or not the update succeeded.
    state->CachedIssue.reset();
    RefreshMainPalette("ApplyFilter();");
    return updated;
}

bool OpenViewpoint(const ViewpointActions& request) {
    const auto active = AppState::GetInstance()->Active();
    if (!active || !request.IssueId.HasValue() || !request.ViewPointId.HasValue()) return false;
    // Fetched from the service rather than the cache; the viewpoint service's result for applying
    // it is the answer.
    const auto viewpoint = PellaroClient::GetInstance()->GetViewpoint(
        active->hubId, active->projectId, request.IssueId.Get(), request.ViewPointId.Get());
    if (!viewpoint) return false;
    return ViewpointService::ApplyViewpoint(*viewpoint);
}

bool RestoreViewstate(const ViewpointActions& request) {
    const auto viewpoint = CachedViewpoint(request);
    if (!viewpoint) return false;
    // A viewpoint without a view state still answers true, having selected nothing.
    if (viewpoint->ViewState.HasValue())
        ViewpointService::SelectComponents(viewpoint->ViewState.Get().SelectedElements.Items());
    return true;
}

bool Isolate(const ViewpointActions& request) {
    const auto viewpoint = CachedViewpoint(request);
    if (!viewpoint) return false;
    // An empty selection skips both the selecting and the 3D request, but still answers true.
    if (viewpoint->ViewState.HasValue() && !viewpoint->ViewState.Get().SelectedElements.IsEmpty()) {
        ViewpointService::SelectComponents(viewpoint->ViewState.Get().SelectedElements.Items());
        // Show the selection in the 3D window; the host's answer changes nothing here.
        ACAPI_AutomationRequest("SS3D", nullptr, nullptr);
    }
    return true;
}

std::optional<GS::UniString> ExtractViewpoint() {
    const auto state = AppState::GetInstance();
    if (!state->Active()) return std::nullopt;
    state->SnapshotCurrentView();
    // With no image there is nothing to answer; otherwise the handle's full size is read as the
    // PNG bytes and base64-encoded into a data URL the page can show.
    if (state->SnapshotImage == nullptr) return std::nullopt;
    const std::string png(*state->SnapshotImage, BMGetHandleSize(state->SnapshotImage));
    return GS::UniString(("data:image/png;base64, " + Base64Encode(png)).c_str());
}

}  // namespace mirlec::services::WebIncommingInteractions
