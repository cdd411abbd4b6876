#pragma once

#include <optional>

#include "DG/Browser.hpp"
#include "GSRoot/RS.hpp"
#include "GSRoot/UniString.hpp"
#include "Windows/IBrowserWindow.hpp"

// What the two browser window kinds do alike.
namespace mirlec::ui {

// The add-on's version text (item 2 of its string list 32000); empty when missing.
GS::UniString AddOnVersion(GSResModule resourceModule);

// The configuration's refresh script, when one is set and not empty.
std::optional<GS::UniString> ConfiguredRefreshFunction();

// Subscribes `handler` to the control's URL changes when it is set; nothing otherwise. The
// control's answer to the change is the handler's.
void ForwardUrlChanges(DG::BrowserBase& browser,
                       const ztWebEngine::IBrowserWindow::URLChangeHandler& handler);

}  // namespace mirlec::ui
