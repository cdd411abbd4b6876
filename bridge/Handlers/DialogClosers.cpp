/*
 * The dialogs' cancel and close handlers, each closing its palette through CloseWindow only when a
 * window manager is installed.
 */
#include "Handlers/DialogClosers.hpp"

#include "Session/AppState.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using ztWebEngine::PaletteIdentifiers;

void CloseWindow(PaletteIdentifiers id) {
    if (const auto manager = controllers::IWindowManager::Installed()) manager->Close(id);
}

}  // namespace

bool EditDialogCancel() {
    const auto state = AppState::GetInstance();
    state->ClearEditedImages();
    // The MultipleEdit flag decides which edit window closes, so it must still hold the mode the
    // dialog opened in; the edited images are cleared before this whatever the flag says.
    CloseWindow(state->MultipleEdit ? PaletteIdentifiers::EditMultipleIssues
                                    : PaletteIdentifiers::EditIssue);
    return true;
}

bool ViewpointDialogCancel() {
    return true;
}

bool ExpCancelDialog() {
    CloseWindow(PaletteIdentifiers::Export);
    return true;
}

bool ExpTestBool() {
    return true;
}

void ExpCloseExportStatus() {
    CloseWindow(PaletteIdentifiers::ExportOverview);
}

bool CrtViewsCancelDialog() {
    CloseWindow(PaletteIdentifiers::CreateIssueFromViews);
    return true;
}

}  // namespace mirlec::services::WebIncommingInteractions
