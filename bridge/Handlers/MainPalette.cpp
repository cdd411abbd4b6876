/*
 * Looks up the installed window manager and the open main palette on each call; when either is
 * missing, the script is dropped and not kept for later.
 */
#include "Handlers/MainPalette.hpp"

#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::services::WebIncommingInteractions {

void RefreshMainPalette(const GS::UniString& script) {
    const auto manager = controllers::IWindowManager::Installed();
    if (!manager) return;
    if (const auto window = manager->GetOpenWindow(ztWebEngine::PaletteIdentifiers::MainPalette))
        window->ExecuteJS(script);
}

}  // namespace mirlec::services::WebIncommingInteractions
