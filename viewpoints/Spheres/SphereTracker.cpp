#include "Spheres/SphereTracker.hpp"

#include "Shared/Singleton.hpp"

namespace mirlec::services {

std::shared_ptr<SphereTracker> SphereTracker::GetInstance() {
    return shared::Singleton<SphereTracker>::Get();
}

std::shared_ptr<SphereTracker> SphereTracker::PeekInstance() {
    return shared::Singleton<SphereTracker>::Peek();
}

void SphereTracker::RestoreFromModel() {
    const std::shared_ptr<SphereTracker> tracker = PeekInstance();
    if (!tracker) return;
    tracker->removedIssueIds.Clear();
    tracker->viewpointSpheres.Clear();
}

void SphereTracker::ResetForTesting() {
    shared::Singleton<SphereTracker>::Reset();
}

}  // namespace mirlec::services
