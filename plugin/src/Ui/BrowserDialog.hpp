#pragma once

#include "DG/Browser.hpp"
#include "DG/Item.hpp"
#include "DG/ModalDialog.hpp"
#include "DG/Panel.hpp"
#include "Windows/IBrowserWindow.hpp"

namespace mirlec::ui {

// The modal browser window: a host modal dialog whose one item is the browser control. It exists
// only while shown: its Show runs the host's modal loop and returns once the dialog is closed,
// and the window manager then drops it.
class BrowserDialog : public DG::ModalDialog,
                      public ztWebEngine::IBrowserWindow,
                      public DG::PanelObserver,
                      public DG::ButtonItemObserver {
public:
    BrowserDialog(GSResModule resourceModule, GSResID resourceId);
    // Removes the session's temporary marker sphere from the model, if one is still held: the
    // create dialog it was placed for ended without confirmation.
    ~BrowserDialog() override;

    void RunRefreshFunction() override;
    // Gives the page its object, sets the title and minimum size, loads the page. The client
    // size is applied when the dialog opens.
    void InitBrowserControl(const GS::UniString& pageAddress, short width, short height,
                            const GS::UniString& title) override;
    void LoadUrl(const GS::UniString& pageAddress, const GS::UniString* suffix) override;
    void SetTitle(const GS::UniString& title) override;
    void DeleteAllCookies() override;
    void ExecuteJS(const GS::UniString& script) override;
    // True exactly while the modal loop runs.
    bool IsVisible() override;
    // Runs the modal loop until the dialog is closed; always true.
    bool Show() override;
    // Asks the modal loop to end with the accept answer after the current event; always true.
    bool Hide() override;

    void PanelOpened(const DG::PanelOpenEvent& ev) override;
    void PanelResizing(const DG::PanelResizeEvent& ev) override;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;

private:
    DG::Browser browser;
    short clientWidth = 0;
    short clientHeight = 0;
    bool running = false;
};

}  // namespace mirlec::ui
