#include "Session/AppState.hpp"

#include <mutex>

#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"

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

}  // namespace mirlec::services
