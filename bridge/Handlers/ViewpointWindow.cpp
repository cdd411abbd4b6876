/*
 * Opens the viewpoints window for one issue, storing the freshly fetched issue as the edited issue
 * in the shared state before the window is shown and reloaded.
 */
#include "Handlers/ViewpointWindow.hpp"

#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

bool OpenViewpoints(Int32 issueId) {
    const auto state = AppState::GetInstance();
    const auto active = state->Active();
    if (!active) return false;
    const auto issue =
        PellaroClient::GetInstance()->GetIssue(active->hubId, active->projectId, issueId);
    if (!issue) return false;
    // The edited issue is set before the window reloads; with no window manager installed, it is
    // still set and true is answered.
    state->SetEditedIssue(*issue);
    if (const auto manager = controllers::IWindowManager::Installed()) {
        manager->Show(ztWebEngine::PaletteIdentifiers::Viewpoints);
        manager->Reload(ztWebEngine::PaletteIdentifiers::Viewpoints, nullptr);
    }
    return true;
}

bool EditDialogShowViewpoint(Int32) {
    return true;
}

}  // namespace mirlec::services::WebIncommingInteractions
