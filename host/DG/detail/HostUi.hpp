#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "DG/detail/Records.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"

namespace DG {
class BrowserBase;
class Dialog;
class ModalDialog;
class Palette;
class Panel;
}  // namespace DG

// How tests and devhost reach the host's windows: find an open window or its browser control by
// identity, read what happened to any window (also one that is gone), and hook reactions to
// page loads, scripts and modal dialogs opening. Main thread only.
namespace vhost::ui {

namespace channel {
// One entry per modal dialog ended by the stall guard: its title.
inline constexpr const char* Stall = "dg.stall";
// "disable 0x8000", "enable 0x8000": the host's hot keys switched off and on.
inline constexpr const char* HotKeys = "dg.hotkeys";
// "bring to foreground": the main frame window brought to the front.
inline constexpr const char* Frame = "dg.frame";
}  // namespace channel

// --- open windows ---
// Every live window, in creation order.
std::vector<DG::Dialog*> LiveWindows();
// The newest live window with that title, or null.
DG::Dialog* FindWindow(const GS::UniString& title);
// The live palette with that identity, or null.
DG::Palette* FindPalette(const GS::Guid& guid);
// The innermost modal dialog whose loop runs now, or null.
DG::ModalDialog* ActiveModal();
// The first browser control of the panel, or null.
DG::BrowserBase* BrowserOf(const DG::Panel& panel);
// The browser control of the newest live window with that title, or null.
DG::BrowserBase* FindBrowser(const GS::UniString& windowTitle);

// --- records, of live windows and of windows that are gone, in creation order ---
std::vector<std::shared_ptr<const DG::PanelRecord>> WindowRecords();
// The newest record whose window has (or had, when it went) that title, or null.
std::shared_ptr<const DG::PanelRecord> LastWindowRecord(const GS::UniString& title);
std::vector<std::shared_ptr<const DG::BrowserRecord>> BrowserRecords();
// The newest browser record of a window with that title, or null.
std::shared_ptr<const DG::BrowserRecord> LastBrowserRecord(const GS::UniString& windowTitle);

// --- hooks: each runs on the main thread, in the order added ---
using HookId = UInt32;
// `text` is the page address for page loads, the script for scripts.
using PageHook = std::function<void(DG::BrowserBase& browser, const GS::UniString& text)>;
using ModalHook = std::function<void(DG::ModalDialog& dialog)>;
// After a page load completed (see DG::BrowserBase).
HookId OnPageLoad(PageHook hook);
// When a script is run in a page, before ExecuteJS returns.
HookId OnScript(PageHook hook);
// When a modal dialog has opened, before its loop runs (its page load is still pending).
HookId OnModalOpened(ModalHook hook);
void RemoveHook(HookId id);

// --- stall guard of modal loops ---
// 0 restores the default (vhost::DefaultStallTimeout()).
void SetModalStallTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds GetModalStallTimeout();

// --- hot keys (DGDisableHotKeys / DGEnableHotKeys) ---
bool HotKeysEnabled();

// Forgets hooks, records of windows that are gone, the stall time-out, the hot-key state and the
// main frame's settings and counts. Live windows and their records stay.
void Reset();

}  // namespace vhost::ui
