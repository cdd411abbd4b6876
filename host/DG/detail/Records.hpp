#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/RS.hpp"
#include "GSRoot/UniString.hpp"

// What happened to each window and browser control, kept for tests and devhost to read back.
// A record outlives its window, so a closed (destroyed) dialog can still be inspected.
// Each record also lists its events in order as short texts, e.g. "show", "title Edit Issue",
// "client size 1000x630", "load https://x/", "reload", "script ApplyFilter();".
namespace DG {

enum class PanelKind { Palette, ModelessDialog, ModalDialog };

struct PanelRecord {
    short id = 0;  // the window's identity among the host's windows (DG::GetDialogFromId)
    PanelKind kind = PanelKind::Palette;
    GSResModule resModule = 0;
    GSResID resourceId = 0;
    GS::Guid guid;  // palettes only
    GS::UniString title;
    short clientWidth = 0;
    short clientHeight = 0;
    short minClientWidth = 0;
    short minClientHeight = 0;
    bool visible = false;
    bool modalRunning = false;
    Int32 modalResult = 0;  // ModalDialog: the answer its last Invoke closed with, 0 before
    bool stalled = false;   // ModalDialog: its loop was ended by the stall guard
    bool alive = true;      // false once the window object is destroyed
    std::vector<std::string> events;
};

struct PageCallRecord {
    GS::UniString function;
    std::string argument;  // JS::Describe of the argument
    std::string answer;    // JS::Describe of the answer; empty when it threw
    bool threw = false;
    std::string exception;  // what the page would see as the thrown error
};

struct BrowserRecord {
    std::shared_ptr<const PanelRecord> panel;  // the window the control sits in
    short itemId = 0;
    GS::UniString url;                 // the current page address
    std::vector<GS::UniString> loads;  // every address loaded, in order
    Int32 reloads = 0;
    Int32 pageLoads = 0;  // loads and reloads that completed (the page-load hooks ran)
    std::vector<GS::UniString> scripts;
    Int32 cookieDeletions = 0;
    std::vector<GS::UniString> jsObjects;  // names of the registered JavaScript objects
    short width = 0;
    short height = 0;
    std::vector<PageCallRecord> calls;
    std::vector<std::string> events;
    bool alive = true;
};

}  // namespace DG
