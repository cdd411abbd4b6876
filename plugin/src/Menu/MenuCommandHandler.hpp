#pragma once

#include "ACAPI/AddOn.hpp"
#include "ACAPI/Element.hpp"

// The add-on's menu (32500): 1 "Login", 2 "Publish", 3 "Help". Always answers 0.
//
// NOT YET: the items' actions (login and the main palette, the "Export" window, the help page)
// arrive with the window manager and the browser windows; for now the handler only keeps the
// add-on loaded, as it does after every item.
GSErrCode MenuCommandHandler(const API_MenuParams* menuParams);

// KX10, run by the host after a login completed on the loopback server. It will toggle the main
// palette as the "Login" item does; for now it does nothing. Always answers 0.
GSErrCode LoginCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);

// Follows selection changes. No window asks to be refreshed on them yet; always answers 0.
GSErrCode NotifyRefreshHandler(const API_Neig* selElemNeig);
