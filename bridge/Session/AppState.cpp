#include "Session/AppState.hpp"

#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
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
}

void AppState::ClearEditedImages() {
    ImagesInEditor.Clear();
    for (auto& [viewpointId, edited] : EditedImages) {
        if (edited.image != nullptr) BMKillHandle(&edited.image);
    }
    EditedImages.Clear();
}

}  // namespace mirlec::services
