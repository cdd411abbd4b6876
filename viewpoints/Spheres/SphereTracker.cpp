#include "Spheres/SphereTracker.hpp"

#include <mutex>

namespace mirlec::services {

namespace {

std::mutex instanceMutex;
std::shared_ptr<SphereTracker> instance;

}  // namespace

std::shared_ptr<SphereTracker> SphereTracker::GetInstance() {
    std::lock_guard lock(instanceMutex);
    if (!instance) instance = std::make_shared<SphereTracker>();
    return instance;
}

std::shared_ptr<SphereTracker> SphereTracker::PeekInstance() {
    std::lock_guard lock(instanceMutex);
    return instance;
}

void SphereTracker::RestoreFromModel() {
    const std::shared_ptr<SphereTracker> tracker = PeekInstance();
    if (!tracker) return;
    tracker->removedIssueIds.Clear();
    tracker->viewpointSpheres.Clear();
}

void SphereTracker::ResetForTesting() {
    std::shared_ptr<SphereTracker> dropped;
    std::lock_guard lock(instanceMutex);
    dropped.swap(instance);
}

}  // namespace mirlec::services
