/*
 * Page handlers for hubs, projects and model folders, which pass the request's ids straight to the
 * service client, and for the active project held in the shared application state. Switching
 * projects compares the state before and after to decide whether the cached issue and the placed
 * markers still apply.
 */
#include "Handlers/Projects.hpp"

#include "Handlers/MarkerTracking.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

// Takes the client singleton anew on each call instead of holding it.
std::shared_ptr<PellaroClient> Client() {
    return PellaroClient::GetInstance();
}

bool SameContext(const std::optional<AppState::ActiveContext>& a,
                 const std::optional<AppState::ActiveContext>& b) {
    // Two absent contexts count as the same, but one absent and one present count as different, so
    // gaining or losing an active project also clears the cached issue.
    if (!a || !b) return !a && !b;
    return a->hubId == b->hubId && a->projectId == b->projectId;
}

// No active project, or one without an id, both give none.
std::optional<Int32> ProjectId(const AppState& state) {
    if (!state.ActiveProject) return std::nullopt;
    return state.ActiveProject->Id.AsOptional();
}

}  // namespace

GS::Array<pellaro::models::Hub> GetHubs() {
    return Client()->GetHubs();
}

GS::Array<pellaro::models::ShortProject> GetProjects(const GS::UniString& hubId) {
    return Client()->GetProjects(hubId);
}

std::optional<pellaro::models::Project> GetProject(
    const mirlec::webRequestModels::GetProject& request) {
    if (!request.Hub.HasValue() || !request.ProjectId.HasValue()) return std::nullopt;
    return Client()->GetProject(request.Hub.Get(), request.ProjectId.Get());
}

GS::Array<pellaro::models::ModelFolder> GetProjectModelFolders(
    const mirlec::webRequestModels::GetProject& request) {
    if (!request.Hub.HasValue() || !request.ProjectId.HasValue()) return {};
    return Client()->GetModelFolders(request.Hub.Get(), request.ProjectId.Get());
}

bool MoveModelToFolder(const mirlec::webmodels::requests::MoveFileRequest& request) {
    if (!request.HubId.HasValue() || !request.ProjectId.HasValue() ||
        !request.TargetId.HasValue() || !request.DestinationFolderId.HasValue())
        return false;
    return Client()->MoveModelToFolder(request.HubId.Get(), request.ProjectId.Get(),
                                       request.TargetId.Get(), request.DestinationFolderId.Get());
}

bool SetActiveProject(const mirlec::webRequestModels::GetProject& request) {
    if (!request.Hub.HasValue() || !request.ProjectId.HasValue()) return false;
    const auto state = AppState::GetInstance();
    const auto before = state->Active();
    // Both the context and the bare project id are captured before the switch: the context decides
    // the cache reset, the id the marker reset.
    const std::optional<Int32> projectBefore = ProjectId(*state);
    // The hub matched ignoring case; its projects are asked for under its own id.
    if (state->SetActiveHub(request.Hub.Get()))
        state->LoadProjectContext(state->ActiveHub->Id.Get(), request.ProjectId.Get());
    const auto after = state->Active();

    if (!SameContext(before, after)) state->CachedIssue.reset();
    // The markers belong to the project they were placed for.
    if (projectBefore && projectBefore != ProjectId(*state)) markers::ResetOnProjectChange();
    return after.has_value();
}

std::optional<pellaro::models::Project> GetActiveProject() {
    return AppState::GetInstance()->ActiveProject;
}

bool GetClippingAreaOnlyState() {
    return AppState::GetInstance()->ClippingAreaOnly;
}

bool ToggleClippingAreaOnlyState() {
    const auto state = AppState::GetInstance();
    // Flips the shared flag in place; nothing else changes and nothing is sent.
    state->ClippingAreaOnly = !state->ClippingAreaOnly;
    return state->ClippingAreaOnly;
}

}  // namespace mirlec::services::WebIncommingInteractions
