#pragma once

#include <functional>

#include "DG/Browser.hpp"
#include "GSRoot/UniString.hpp"

namespace mirlec::ztWebEngine {

// A window that shows one web page in the host's browser control: the modeless browser palette
// or the modal browser dialog. The window manager creates, shows and closes them through this
// interface; the page object sets the title of the window it was built for.
class IBrowserWindow {
public:
    using URLChangeHandler =
        std::function<bool(const DG::BrowserBase&, const DG::BrowserURLChangeArg&)>;

    // Windows are owned through shared pointers to this interface, so the destructor is virtual:
    // whoever drops the last reference destroys the whole window.
    virtual ~IBrowserWindow() = default;

    // Runs the configuration's refresh script in the page when one is set and not empty.
    virtual void RunRefreshFunction() = 0;
    // Gives the page its "ACAPI" object, loads the page address, sets sizes and title.
    virtual void InitBrowserControl(const GS::UniString& pageAddress, short width, short height,
                                    const GS::UniString& title) = 0;
    // Loads the address (with the suffix appended when one is given), then reloads the page.
    virtual void LoadUrl(const GS::UniString& pageAddress, const GS::UniString* suffix) = 0;
    virtual void SetTitle(const GS::UniString& title) = 0;
    virtual void DeleteAllCookies() = 0;
    // Runs the script in the page.
    virtual void ExecuteJS(const GS::UniString& script) = 0;
    // A palette: visible on screen. A dialog: its modal loop is running.
    virtual bool IsVisible() = 0;
    // A palette: shows it when hidden. A dialog: runs its modal loop, returns once it is closed.
    virtual bool Show() = 0;
    // A palette: hides it when visible. A dialog: asks its modal loop to end (accepted).
    virtual bool Hide() = 0;

    // Forwarded the browser control's URL changes when set before InitBrowserControl.
    URLChangeHandler urlChangeHandler;
    // Whether the window manager keeps the window once its Show has returned: palettes stay
    // (hidden or shown), dialogs are dropped after they closed.
    bool keep = false;

protected:
    explicit IBrowserWindow(bool keepAfterShow) : keep(keepAfterShow) {}
    IBrowserWindow(const IBrowserWindow&) = delete;
    IBrowserWindow& operator=(const IBrowserWindow&) = delete;
};

}  // namespace mirlec::ztWebEngine
