#include "Spheres/SphereLib.hpp"

#include "Shared/Singleton.hpp"

namespace mirlec::services {

std::shared_ptr<SphereLib> SphereLib::GetInstance() {
    return shared::Singleton<SphereLib>::Get();
}

void SphereLib::ResetForTesting() {
    shared::Singleton<SphereLib>::Reset();
}

}  // namespace mirlec::services
