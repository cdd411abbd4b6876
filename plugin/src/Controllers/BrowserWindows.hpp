#pragma once

#include "Controllers/PaletteController.hpp"
#include "GSRoot/RS.hpp"

namespace mirlec::controllers {

// Registers the add-on's eight browser windows with the window manager, each with its factory,
// title, page address and client size: the main palette (1), "Create Issue" (2), "Edit Issue"
// (3), "Edit Multiple Issues" (6), "Viewpoints" (4), "Create from views" (8), "Export" (7) and
// "Export Overview" (9). The windows are made from the dialog descriptions of `resourceModule`;
// their page addresses come from the configuration when a window is shown or reloaded.
void RegisterBrowserWindows(PaletteController& controller, GSResModule resourceModule);

}  // namespace mirlec::controllers
