/*
 * Handles the add-on's menu and its login module command. Login either opens the authorization
 * address in the system browser, once the provider's metadata has loaded and the loopback server
 * listens, or toggles the main palette and keeps the menu's check mark in step. Publish posts the
 * Export window's reload and show to the message loop. Help opens a fixed page. Each action runs
 * inside RunGuarded, so anything raised is logged, not passed to the host.
 */
#include "Menu/MenuCommandHandler.hpp"

#include <chrono>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Reporting.hpp"
#include "Authentication/Authenticator.hpp"
#include "Controllers/PaletteController.hpp"
#include "Json/Report.hpp"
#include "Main.hpp"
#include "Posting/MessageLoopExt.hpp"
#include "Resources/AddOnResources.hpp"
#include "Session/AppState.hpp"
#include "Shared/Boundary.hpp"
#include "Shell/OpenWithShell.hpp"

namespace {

using mirlec::controllers::PaletteController;
using mirlec::shared::RunGuarded;
using mirlec::shared::ToDebugOutput;
using Id = mirlec::ztWebEngine::PaletteIdentifiers;

constexpr Int16 LoginItem = 1;
constexpr Int16 PublishItem = 2;
constexpr Int16 HelpItem = 3;

// The help centre's page.
constexpr const char* HelpCentrePage = "https://help.pellaro.com/hc/en-ca";

// Reads the item's current flags and changes only the checked bit, so the other flags are kept.
// When the flags cannot be read, nothing is written.
void SetLoginCheckMark(bool checked) {
    const API_MenuItemRef item{static_cast<Int16>(mirlec::resources::MenuStrings), LoginItem};
    GSFlags flags = 0;
    if (ACAPI_MenuItem_GetMenuItemFlags(&item, &flags) != NoError) return;
    if (checked) {
        flags |= API_MenuItemChecked;
    } else {
        flags &= ~API_MenuItemChecked;
    }
    ACAPI_MenuItem_SetMenuItemFlags(&item, &flags);
}

void OpenLoginPage() {
    const GS::UniString address =
        mirlec::authentication::Authenticator::GetInstance()->GetAuthorizationUrl();
    if (address.IsEmpty()) {
        // The identity provider's metadata could not be loaded at start-up: there is no
        // address to open. The message names the cause when one is known.
        std::string cause = mirlec::authentication::Authenticator::GetInstance()->MetadataFailure();
        if (cause.empty())
            cause = "the identity provider could not be reached when the add-on started";
        ReportMessage("Login is unavailable: %s. Restart the add-on after fixing it.",
                      cause.c_str());
        return;
    }
    // Without the loopback server the browser's return (with its sign-in code) would go to
    // whatever holds the port, if anything: the browser is not opened.
    const auto server = mirlec::addon::GetLoopbackServer();
    // A null server skips this check and the browser opens. An existing server that, with a zero
    // wait, is not listening blocks the login. The port shown is 0 when the server has no
    // settings.
    if (server && !server->WaitUntilListening(std::chrono::milliseconds(0))) {
        const int port = server->serverSettings ? server->serverSettings->port : 0;
        ReportMessage(
            "Login is unavailable: the add-on cannot receive the browser's return on port %d "
            "(another program may be using it). Login cannot work until that port is free or "
            "VESSIK_LOOPBACK_PORT names a free one; restart the add-on then.",
            port);
        return;
    }
    OpenWithShell("open", address.ToCStr(0, address.GetLength(), CC_UTF8, 0).Get());
}

bool Publish() {
    // Either condition ends Publish quietly with false, and the menu handler then skips the
    // keep-in-memory request.
    if (!IsLoggedIn()) return false;
    if (!mirlec::services::AppState::GetInstance()->ActiveProject) return false;
    // The reload and show run later, on the main thread, from the message loop. True only means
    // the task was posted.
    mirlec::services::messageloop::MessageLoopExt::GetInstance()->Post(
        [] {
            // The posting helper guards every task; this guard names the failure as the menu's.
            RunGuarded("Publish", ToDebugOutput, [] {
                const auto controller = PaletteController::GetInstance();
                controller->Reload(Id::Export, nullptr);
                controller->Show(Id::Export);
            });
        },
        GS::Message::NormalPriority);
    return true;
}

}  // namespace

void ToggleMainWindowOrLogin() {
    if (!IsLoggedIn()) {
        OpenLoginPage();
        return;
    }
    const auto controller = PaletteController::GetInstance();
    const auto mainPalette = controller->GetOpenWindow(Id::MainPalette);
    // shown drives the check mark. A visible palette is closed and unchecked; otherwise it is
    // shown and checked.
    bool shown = false;
    if (mainPalette && mainPalette->IsVisible()) {
        controller->Close(Id::MainPalette);
    } else {
        controller->Show(Id::MainPalette);
        shown = true;
    }
    // The page is reloaded in both branches, after Close as well as after Show.
    controller->Reload(Id::MainPalette, nullptr);
    SetLoginCheckMark(shown);
}

GSErrCode MenuCommandHandler(const API_MenuParams* menuParams) {
    // Calls with no parameters, or for another menu resource, are ignored, but they still ask the
    // host to keep the add-on loaded.
    if (menuParams == nullptr ||
        menuParams->menuItemRef.menuResID != mirlec::resources::MenuStrings) {
        ACAPI_KeepInMemory(true);
        return NoError;
    }
    switch (menuParams->menuItemRef.itemIndex) {
        case LoginItem:
            RunGuarded("Login", ToDebugOutput, ToggleMainWindowOrLogin);
            break;
        case PublishItem: {
            // posted stays false if Publish raises, because the guard catches it. A failure
            // therefore also returns before the keep-loaded request.
            bool posted = false;
            RunGuarded("Publish", ToDebugOutput, [&] { posted = Publish(); });
            // Nothing to publish: no keep-loaded request either.
            if (!posted) return NoError;
            break;
        }
        case HelpItem:
            RunGuarded("Help", ToDebugOutput, [] { OpenWithShell("open", HelpCentrePage); });
            break;
        default:
            break;
    }
    ACAPI_KeepInMemory(true);
    return NoError;
}

GSErrCode LoginCommandHandler(GSHandle, GSPtr, bool) {
    // The same guarded action as the menu's Login item. A failure is only logged, and the host
    // still gets 0.
    RunGuarded("Login", ToDebugOutput, ToggleMainWindowOrLogin);
    return NoError;
}

GSErrCode NotifyRefreshHandler(const API_Neig*) {
    // Nothing to refresh yet; the guard is here for when there is.
    return RunGuarded("NotifyRefreshHandler", ToDebugOutput, GSErrCode(APIERR_GENERAL),
                      [] { return GSErrCode(NoError); });
}
