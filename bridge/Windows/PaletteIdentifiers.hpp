#pragma once

#include "GSRoot/Definitions.hpp"

namespace mirlec::ztWebEngine {

// The browser windows, by the identifier the window manager knows them by. 5 names no window.
enum class PaletteIdentifiers : Int32 {
    MainPalette = 1,           // "Quenlar Vessik", palette
    CreateIssue = 2,           // "Create Issue", dialog
    EditIssue = 3,             // "Edit Issue", dialog
    Viewpoints = 4,            // "Viewpoints", palette
    Unused = 5,                // never registered
    EditMultipleIssues = 6,    // "Edit Multiple Issues", dialog
    Export = 7,                // "Export", dialog
    CreateIssueFromViews = 8,  // "Create from views", dialog
    ExportOverview = 9,        // "Export Overview", dialog
};

}  // namespace mirlec::ztWebEngine
