#include "Rotation/RotationProvider.hpp"

#include "Shared/Singleton.hpp"

namespace mirlec::services {

std::shared_ptr<RotationProvider> RotationProvider::GetInstance() {
    return shared::Singleton<RotationProvider>::Get([] {
        auto provider = std::make_shared<RotationProvider>();
        provider->Update();
        return provider;
    });
}

std::shared_ptr<RotationProvider> RotationProvider::PeekInstance() {
    return shared::Singleton<RotationProvider>::Peek();
}

void RotationProvider::ResetInstance() {
    shared::Singleton<RotationProvider>::Reset();
}

void RotationProvider::Update() {}

}  // namespace mirlec::services
