#pragma once

#include <memory>

#include "GSRoot/UniString.hpp"
#include "Windows/IBrowserWindow.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::controllers {

// What the page bridge needs of the window manager, which lives in the add-on's upper layer:
// open, close and reload windows by identifier and reach the window that is open under one.
// The window manager installs itself when it is created; until then (and in tests of the bridge
// alone) nothing is installed and the bridge's window actions do nothing.
class IWindowManager {
public:
    virtual ~IWindowManager() = default;

    // Shows the window (creating it when it is not open); for a dialog, returns once it closed.
    virtual void Show(ztWebEngine::PaletteIdentifiers id) = 0;
    // Hides an open, visible window (a dialog's modal loop is asked to end).
    virtual void Close(ztWebEngine::PaletteIdentifiers id) = 0;
    // Loads the page of an open window again.
    virtual void Reload(ztWebEngine::PaletteIdentifiers id, const GS::UniString* suffix) = 0;
    virtual void DeleteCookies(ztWebEngine::PaletteIdentifiers id) = 0;
    // The window open under the identifier, or null.
    virtual std::shared_ptr<ztWebEngine::IBrowserWindow> GetOpenWindow(
        ztWebEngine::PaletteIdentifiers id) const = 0;

    // The installed window manager, or null. Any thread.
    static std::shared_ptr<IWindowManager> Installed();
    // Installs the window manager (held weakly: it lives as long as its owner keeps it). An
    // empty pointer uninstalls.
    static void Install(const std::shared_ptr<IWindowManager>& manager);
};

}  // namespace mirlec::controllers
