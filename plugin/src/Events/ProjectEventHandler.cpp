#include "Events/ProjectEventHandler.hpp"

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
            // The main page re-evaluates its actions ("canCreateActions();") once the window
            // manager and the main palette exist; with no windows there is nothing to tell.
            break;
        default:
            break;
    }
    return NoError;
}
