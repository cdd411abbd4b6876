/*
 * Page handlers for pinpoint markers: one issue is toggled by asking the marker layer whether it
 * has spheres, and all issues by flipping the tracker's switch and re-running the main palette's
 * filter.
 */
#include "Handlers/Markers.hpp"

#include "Handlers/MainPalette.hpp"
#include "Handlers/MarkerTracking.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"

namespace mirlec::services::WebIncommingInteractions {

bool TogglePinpoints(Int32 issueId) {
    const auto active = AppState::GetInstance()->Active();
    if (!active) return false;
    // The issue is fetched fresh, so its current viewpoints decide which spheres are found, placed
    // or removed.
    const auto issue =
        PellaroClient::GetInstance()->GetIssue(active->hubId, active->projectId, issueId);
    if (!issue) return false;
    if (markers::HasSpheresForIssue(*issue)) {
        markers::RemoveSpheresForIssue(*issue);
    } else {
        markers::CreateSpheresForIssue(*issue);
    }
    return true;
}

bool SetAllClashPinPoints(bool state) {
    markers::SetGlobalCreateSphereState(state);
    // Refreshes the list so that it reflects the new switch; true is answered even when no palette
    // is open.
    RefreshMainPalette("ApplyFilter();");
    return true;
}

bool ShowAllClashPinPoints() {
    return SetAllClashPinPoints(true);
}

bool HideAllClashPinPoints() {
    return SetAllClashPinPoints(false);
}

}  // namespace mirlec::services::WebIncommingInteractions
