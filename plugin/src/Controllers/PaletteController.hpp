#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "GSRoot/HashTable.hpp"
#include "GSRoot/Pair.hpp"
#include "GSRoot/UniString.hpp"
#include "Windows/IBrowserWindow.hpp"
#include "Windows/IWindowManager.hpp"
#include "Windows/PaletteIdentifiers.hpp"

namespace mirlec::controllers {

// The window manager: knows, per window identifier, how to create the window, which page it
// shows, its title and its client size, and holds the windows that are open.
//
// Showing a window first closes every other visible window except the main palette. A window
// that is open already is shown again when hidden, without a new page load; any other is created,
// given its page, size and title, and shown. A dialog's Show returns once the dialog has closed,
// and the dialog is dropped then; a palette stays open (hidden or shown) until ReleaseAll. A
// window whose browser control fails to start (InitBrowserControl or Show raises) is dropped at
// once and the exception goes on to the caller.
//
// Main thread, except GetOpenWindow, which any thread may call. No lock is held while a window
// runs: a dialog's modal loop may call back into the manager (a page closing its own dialog).
class PaletteController : public IWindowManager {
public:
    using Id = ztWebEngine::PaletteIdentifiers;
    using WindowFactory = std::function<std::shared_ptr<ztWebEngine::IBrowserWindow>()>;
    using UrlProvider = std::function<GS::UniString()>;

    // The window manager, created on first use (and installed as the page bridge's manager).
    static std::shared_ptr<PaletteController> GetInstance();
    // The window manager when one exists, without creating it.
    static std::shared_ptr<PaletteController> PeekInstance();
    // Drops every open window when the manager exists; the registrations stay. At unload.
    static void ReleaseAll();
    // Drops the manager and its windows (tests start from a process without one).
    static void ResetForTesting();

    void RegisterFactory(Id id, WindowFactory factory);
    void RegisterUrlProvider(Id id, UrlProvider provider);
    void RegisterTitle(Id id, const GS::UniString& title);
    // Client size, width first.
    void RegisterSize(Id id, short width, short height);

    void Show(Id id) override;
    // Hides the window when it is open and visible; a dialog leaves once its loop has ended.
    void Close(Id id) override;
    // Loads the page of an open window again (a hidden palette too).
    void Reload(Id id, const GS::UniString* suffix) override;
    void DeleteCookies(Id id) override;
    std::shared_ptr<ztWebEngine::IBrowserWindow> GetOpenWindow(Id id) const override;

private:
    // The open windows at this moment, in the order they were opened.
    GS::HashTable<Id, std::shared_ptr<ztWebEngine::IBrowserWindow>> OpenWindows() const;
    void DropOpenWindows();
    // Removes `window` from the open windows when it is still the one open under `id`.
    void Forget(Id id, const std::shared_ptr<ztWebEngine::IBrowserWindow>& window);

    GS::HashTable<Id, WindowFactory> factories;
    GS::HashTable<Id, std::shared_ptr<ztWebEngine::IBrowserWindow>> openWindows;
    GS::HashTable<Id, UrlProvider> urlProviders;
    GS::HashTable<Id, GS::UniString> titles;
    GS::HashTable<Id, GS::Pair<short, short>> sizes;

    // Guards openWindows, which the image-editor worker reads from its own thread.
    mutable std::mutex openWindowsMutex;
};

}  // namespace mirlec::controllers
