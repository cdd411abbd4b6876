#include "Spheres/SphereLib.hpp"

#include <mutex>

namespace mirlec::services {

namespace {

std::mutex instanceMutex;
std::shared_ptr<SphereLib> instance;

}  // namespace

std::shared_ptr<SphereLib> SphereLib::GetInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_shared<SphereLib>();
    return instance;
}

void SphereLib::ResetForTesting() {
    std::shared_ptr<SphereLib> dropped;
    std::lock_guard lock(instanceMutex);
    dropped.swap(instance);
}

}  // namespace mirlec::services
