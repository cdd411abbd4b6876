#include "Handlers/MarkerTracking.hpp"

#include "Spheres/SphereTracker.hpp"

namespace mirlec::services::WebIncommingInteractions::markers {

namespace {

GS::Array<Int32> ViewpointIds(const pellaro::models::Issue& issue) {
    GS::Array<Int32> ids;
    for (const pellaro::models::Viewpoint& viewpoint : issue.Viewpoints) {
        if (viewpoint.Id.HasValue()) ids.Push(viewpoint.Id.Get());
    }
    return ids;
}

}  // namespace

bool HasSpheresForIssue(const pellaro::models::Issue& issue) {
    const auto tracker = SphereTracker::GetInstance();
    for (const Int32 id : ViewpointIds(issue)) {
        if (tracker->viewpointSpheres.ContainsKey(id)) return true;
    }
    return false;
}

void CreateSpheresForIssue(const pellaro::models::Issue& issue) {
    if (!issue.Id.HasValue()) return;
    SphereTracker::GetInstance()->removedIssueIds.DeleteFirst(issue.Id.Get());
}

void RemoveSpheresForIssue(const pellaro::models::Issue& issue) {
    const auto tracker = SphereTracker::GetInstance();
    for (const Int32 id : ViewpointIds(issue)) tracker->viewpointSpheres.Delete(id);
    if (issue.Id.HasValue() && !tracker->removedIssueIds.Contains(issue.Id.Get()))
        tracker->removedIssueIds.Push(issue.Id.Get());
}

bool GlobalCreateSphereState() {
    return SphereTracker::GetInstance()->globalCreateSphereState;
}

void SetGlobalCreateSphereState(bool state) {
    const auto tracker = SphereTracker::GetInstance();
    tracker->globalCreateSphereState = state;
    if (state) {
        tracker->removedIssueIds.Clear();
    } else {
        tracker->viewpointSpheres.Clear();
    }
}

void ResetOnProjectChange() {
    SphereTracker::GetInstance()->viewpointSpheres.Clear();
}

void DeleteTemporarySphere(const API_Guid&) {}

bool IsRemovedIssue(Int32 issueId) {
    return SphereTracker::GetInstance()->removedIssueIds.Contains(issueId);
}

}  // namespace mirlec::services::WebIncommingInteractions::markers
