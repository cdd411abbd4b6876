/*
 * Page handlers for the add-on's version, the sphere-placed flag, the window title and the user's
 * date pattern, each a thin read of shared state or a delegation.
 */
#include "Handlers/AddOnInfo.hpp"

#include "ACAPI/Reporting.hpp"
#include "Callbacks/BrowserCallbacksJS.hpp"
#include "Spheres/SphereLib.hpp"

namespace mirlec::services::WebIncommingInteractions {

GS::UniString GetVersionInfo(const controllers::PageContext& page) {
    return page.version;
}

Int32 GetSpherePlaced() {
    const bool placed = SphereLib::GetInstance()->spherePlaced;
    DBPrintf(placed ? "sphere placed\n" : "sphere not place \n");
    return placed ? 1 : 0;
}

bool SetWindowTitle(const controllers::PageContext& page, const GS::UniString& title) {
    // A context without a window still answers true.
    if (page.window != nullptr) page.window->SetTitle(title);
    return true;
}

GS::UniString GetLocalDateFormat() {
    return controllers::BrowserCallbacksJS::GetLocalDateFormat();
}

}  // namespace mirlec::services::WebIncommingInteractions
