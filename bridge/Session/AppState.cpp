#include "Session/AppState.hpp"

#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services {

std::shared_ptr<AppState> AppState::GetInstance() {
    return shared::Singleton<AppState>::Get([] {
        auto state = std::make_shared<AppState>();
        const auto& configuration = ConfigService::GetInstance()->GetConfiguration();
        if (configuration && configuration->PageSize.HasValue())
            state->IssuesPerPage = configuration->PageSize.Get();
        return state;
    });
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
