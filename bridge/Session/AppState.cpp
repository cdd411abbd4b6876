/*
 * Keeps the session's shared state: the chosen hub and project, the issue and images under edit,
 * the captured view, the picked point and the snapshot image. It is one process-wide instance,
 * built once with the page size from configuration. The image handles in EditedImages and
 * SnapshotImage are owned here and freed when replaced, cleared or at destruction. The editor
 * tables are read and changed under EditorTablesLock, while the hub, project and view members are
 * set without it. GetEditedImage hands out a copy the caller owns.
 */
#include "Session/AppState.hpp"

#include "Capture/ViewpointService.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Math/GeoConversion.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services {

std::shared_ptr<AppState> AppState::GetInstance() {
    return shared::Singleton<AppState>::Get([] {
        auto state = std::make_shared<AppState>();
        state->IssuesPerPage =
            ConfiguredIssuesPerPage(ConfigService::GetInstance()->GetConfiguration());
        return state;
    });
}

Int32 AppState::ConfiguredIssuesPerPage(
    const std::optional<configuration::Configuration>& configuration) {
    // With no configuration, no PageSize, or a PageSize of 0 or -3, the result is
    // DefaultIssuesPerPage; a PageSize of 25 gives 25.
    if (!configuration || !configuration->PageSize.HasValue()) return DefaultIssuesPerPage;
    const Int32 pageSize = configuration->PageSize.Get();
    return pageSize >= 1 ? pageSize : DefaultIssuesPerPage;
}

std::shared_ptr<AppState> AppState::PeekInstance() {
    return shared::Singleton<AppState>::Peek();
}

void AppState::ResetForTesting() {
    shared::Singleton<AppState>::Reset();
}

AppState::~AppState() {
    // Frees each edited image handle before the state goes. SetSnapshotImage(nullptr) frees any
    // held snapshot, since nullptr never equals a held handle.
    ClearEditedImages();
    SetSnapshotImage(nullptr);
}

void AppState::ClearEditedImages() {
    std::lock_guard lock(EditorTablesLock);
    ImagesInEditor.Clear();
    for (auto& [viewpointId, edited] : EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    EditedImages.Clear();
}

GS::Array<Int32> AppState::GetEditedImageIds() const {
    std::lock_guard lock(EditorTablesLock);
    return EditedImages.GetKeys();
}

EditedImage AppState::GetEditedImage(Int32 viewpointId) const {
    std::lock_guard lock(EditorTablesLock);
    const EditedImage* entry = EditedImages.GetPtr(viewpointId);
    if (entry == nullptr) return {};
    // The copy gets its own handle of the same size, so the caller may free it without touching
    // the stored one. If allocation fails, the copy has a null image but keeps the file name.
    EditedImage copy{nullptr, entry->fileName};
    if (entry->image != nullptr) {
        const GSSize size = BMGetHandleSize(entry->image);
        copy.image = BMAllocateHandle(size, 0, 0);
        if (copy.image != nullptr) BNCopyMemory(*copy.image, *entry->image, size);
    }
    return copy;
}

bool AppState::SnapshotCurrentView() {
    KR_DTO::Viewpoints::SnapshotHolder holder;
    KR_DTO::Viewpoints::Snapshot snapshot;
    KR_DTO::Viewpoints::Snapshot::Capture(holder, snapshot);
    if (snapshot.snapshot_data.HasValue())
        holder.viewpoint.snapshot.Set(std::make_shared<KR_DTO::Viewpoints::Snapshot>(snapshot));
    holder.image.reset();
    SetSnapshotImage(holder.TakePng());

    CurrentViewpoint = ViewpointService::CaptureViewpoint();
    // The picked location, already in viewpoint coordinates from SetPickedLocation, replaces the
    // captured viewpoint's location. Without a capture, the pick stays for a later one.
    if (CurrentViewpoint && PickedLocation) {
        CurrentViewpoint->ManualLocation.Set(
            pellaro::models::Xyz(PickedLocation->X, PickedLocation->Y, PickedLocation->Z));
    }
    return true;
}

void AppState::SetPickedLocation(double x, double y, double z) {
    const auto point =
        viewpoints::ModelToViewpointPoint(RotationProvider::CurrentFrame(), {x, y, z});
    PickedLocation = PickedPoint{point.x, point.y, point.z};
}

void AppState::SetSnapshotImage(GSHandle image) {
    // Passing the held handle again keeps it. Any other value frees the old handle first, so
    // passing nullptr both frees and forgets it.
    if (SnapshotImage != nullptr && SnapshotImage != image) BMKillHandle(&SnapshotImage);
    SnapshotImage = image;
}

// ---- The chosen hub and project, the issues under edit and the cached issue.

std::optional<AppState::ActiveContext> AppState::Active() const {
    if (!ActiveHub || !ActiveHub->Id.HasValue() || !ActiveProject || !ActiveProject->Id.HasValue())
        return std::nullopt;
    return ActiveContext{ActiveHub->Id.Get(), ActiveProject->Id.Get()};
}

bool AppState::SetActiveHub(const GS::UniString& hubId) {
    for (const pellaro::models::Hub& hub : PellaroClient::GetInstance()->GetHubs()) {
        // Ids match regardless of case, so "ABC" selects a hub listed as "abc". The hub list is
        // fetched from the client on every call.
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
    // The project must appear in the hub's listing before it is fetched. An unlisted id clears the
    // active project and returns false, but leaves the active hub as it is.
    if (!listed) {
        ActiveProject.reset();
        return false;
    }
    ActiveProject = client->GetProject(hubId, projectId);
    return true;
}

bool AppState::SetEditedIssue(const pellaro::models::Issue& issue) {
    // Switching issues frees every edited image of the previous issue under the lock, while
    // ImagesInEditor is left as it is.
    EditedIssue = issue;
    std::lock_guard lock(EditorTablesLock);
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
    {
        // First, so that a worker finishing meanwhile either keeps its image before the tables
        // are emptied or sees the new session and keeps nothing.
        std::lock_guard lock(EditorTablesLock);
        ++EditorSession;
    }
    ClearEditedImages();
    TemporarySphere.reset();
    MultipleEdit = false;
    CachedIssue.reset();
    // Nothing the previous user captured or picked survives into the next session.
    CurrentViewpoint.reset();
    PickedLocation.reset();
    SetSnapshotImage(nullptr);
}

}  // namespace mirlec::services
