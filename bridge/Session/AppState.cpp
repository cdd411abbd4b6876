#include "Session/AppState.hpp"

#include <mutex>

#include "Capture/ViewpointService.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Math/GeoConversion.hpp"
#include "Rotation/RotationProvider.hpp"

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
    SetSnapshotImage(nullptr);
}

void AppState::ClearEditedImages() {
    ImagesInEditor.Clear();
    for (auto& [viewpointId, edited] : EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    EditedImages.Clear();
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
    if (SnapshotImage != nullptr && SnapshotImage != image) BMKillHandle(&SnapshotImage);
    SnapshotImage = image;
}

}  // namespace mirlec::services
