#include "Session/AppState.hpp"

#include <mutex>

#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace mirlec::services {

namespace {

std::mutex instanceMutex;
std::shared_ptr<AppState> instance;

}  // namespace

std::shared_ptr<AppState> AppState::GetInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) {
        auto state = std::make_shared<AppState>();
        const auto& configuration = ConfigService::GetInstance()->GetConfiguration();
        if (configuration && configuration->PageSize.HasValue())
            state->IssuesPerPage = configuration->PageSize.Get();
        instance = std::move(state);
    }
    return instance;
}

std::shared_ptr<AppState> AppState::PeekInstance() {
    std::lock_guard lock(instanceMutex);
    return instance;
}

void AppState::ResetForTesting() {
    std::shared_ptr<AppState> dropped;
    std::lock_guard lock(instanceMutex);
    dropped.swap(instance);
}

AppState::~AppState() {
    ClearEditedImages();
}

void AppState::ClearEditedImages() {
    ImagesInEditor.Clear();
    for (auto& [viewpointId, edited] : EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    EditedImages.Clear();
}

// ---- The chosen hub and project, the issues under edit and the cached issue.

std::optional<AppState::ActiveContext> AppState::Active() const {
    if (!ActiveHub || !ActiveHub->Id.HasValue() || !ActiveProject || !ActiveProject->Id.HasValue())
        return std::nullopt;
    return ActiveContext{ActiveHub->Id.Get(), ActiveProject->Id.Get()};
}

bool AppState::SetActiveHub(const GS::UniString& hubId) {
    for (const pellaro::models::Hub& hub : PellaroClient::GetInstance()->GetHubs()) {
        if (hub.Id.HasValue() && hub.Id.Get().IsEqual(hubId, GS::CaseInsensitive)) {
            ActiveHub = hub;
            return true;
        }
    }
    // A project is only ever active within its hub.
    ActiveHub.reset();
    ActiveProject.reset();
    return false;
}

bool AppState::LoadProjectContext(const GS::UniString& hubId, Int32 projectId) {
    const auto client = PellaroClient::GetInstance();
    bool listed = false;
    for (const pellaro::models::ShortProject& project : client->GetProjects(hubId)) {
        if (project.Id.HasValue() && project.Id.Get() == projectId) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        ActiveProject.reset();
        return false;
    }
    ActiveProject = client->GetProject(hubId, projectId);
    return true;
}

bool AppState::SetEditedIssue(const pellaro::models::Issue& issue) {
    EditedIssue = issue;
    for (auto& [viewpointId, edited] : EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    EditedImages.Clear();
    return true;
}

void AppState::ClearSession() {
    ActiveHub.reset();
    EditedIssue.reset();
    MultipleEditIssueIds.Clear();
    ActiveProject.reset();
    ClearEditedImages();
    TemporarySphere.reset();
    MultipleEdit = false;
    CachedIssue.reset();
}

}  // namespace mirlec::services
