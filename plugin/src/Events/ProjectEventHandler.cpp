#include "Events/ProjectEventHandler.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Controllers/PaletteController.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Shared/Boundary.hpp"
#include "Spheres/SphereTracker.hpp"

namespace {

void FollowProjectEvent(API_NotifyEventID notifID) {
    switch (notifID) {
        case APINotify_New:
        case APINotify_NewAndReset:
        case APINotify_Open:
            mirlec::services::SphereTracker::RestoreFromModel();
            mirlec::services::RotationProvider::ResetInstance();
            break;
        case APINotify_ChangeWindow:
            // The main page re-evaluates which actions the new front window allows; a hidden
            // main palette is told too, a closed one has no page to tell.
            if (const auto manager = mirlec::controllers::PaletteController::PeekInstance()) {
                if (const auto main = manager->GetOpenWindow(
                        mirlec::ztWebEngine::PaletteIdentifiers::MainPalette)) {
                    main->ExecuteJS("canCreateActions();");
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace

GSErrCode ProjectEventHandler(API_NotifyEventID notifID, Int32) {
    // The host cannot act on an exception: a failure is written to the debug output.
    const bool followed =
        mirlec::shared::RunGuarded("ProjectEventHandler", mirlec::shared::ToDebugOutput,
                                   [notifID] { FollowProjectEvent(notifID); });
    return followed ? NoError : APIERR_GENERAL;
}
