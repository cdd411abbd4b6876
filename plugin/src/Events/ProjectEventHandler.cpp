#include "Events/ProjectEventHandler.hpp"

#include "Controllers/PaletteController.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Spheres/SphereTracker.hpp"

GSErrCode ProjectEventHandler(API_NotifyEventID notifID, Int32) {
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
    return NoError;
}
