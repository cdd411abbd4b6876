#include "Session/AppState.hpp"

#include "Capture/ViewpointService.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Math/GeoConversion.hpp"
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
