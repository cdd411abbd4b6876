#pragma once

#include "ACAPI/AddOn.hpp"
#include "ACAPI/Element.hpp"

// The add-on's menu (32500): 1 "Login", 2 "Publish", 3 "Help". Always answers 0.
//
// "Login" starts the login in the system browser while no token is held, and afterwards shows
// or hides the main palette with a check mark in step. "Publish" opens the "Export" window
// (later, from the event loop) when logged in with an active project. "Help" opens the help
// centre's page.
GSErrCode MenuCommandHandler(const API_MenuParams* menuParams);

// The "Login" action. Logged in: hides the main palette when it is visible, else shows it
// (creating it when needed); reloads its page either way and sets the "Login" item's check mark
// when it is shown, clears it when hidden. Not logged in: opens a new login's authorization
// address in the system browser, or reports that login is unavailable when the identity
// provider could not be configured at start-up.
void ToggleMainWindowOrLogin();

// KX10, run by the host after a login completed on the loopback server: the "Login" action,
// which now finds the token. Its parameters are not used. Always answers 0.
GSErrCode LoginCommandHandler(GSHandle params, GSPtr resultData, bool silentMode);

// Follows selection changes. No window asks to be refreshed on them; answers 0.
GSErrCode NotifyRefreshHandler(const API_Neig* selElemNeig);
