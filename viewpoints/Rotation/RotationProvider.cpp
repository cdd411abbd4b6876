#include "Rotation/RotationProvider.hpp"

#include <mutex>

namespace mirlec::services {

namespace {

// The pointer is dropped on the main thread and may be read from others, so every access locks.
std::mutex instanceMutex;
std::shared_ptr<RotationProvider> instance;

}  // namespace

std::shared_ptr<RotationProvider> RotationProvider::GetInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) {
        auto provider = std::make_shared<RotationProvider>();
        provider->Update();
        instance = std::move(provider);
    }
    return instance;
}

std::shared_ptr<RotationProvider> RotationProvider::PeekInstance() {
    std::lock_guard lock(instanceMutex);
    return instance;
}

void RotationProvider::ResetInstance() {
    std::shared_ptr<RotationProvider> dropped;
    {
        std::lock_guard lock(instanceMutex);
        dropped.swap(instance);
    }
}

void RotationProvider::Update() {}

}  // namespace mirlec::services
