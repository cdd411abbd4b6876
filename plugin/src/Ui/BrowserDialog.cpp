/*
 * Hosts a browser control in a modal dialog that also serves as one of the add-on's browser
 * windows. InitBrowserControl offers the page object, forwards address changes, sets the title and
 * minimum size, and loads the page; PanelOpened then applies the stored size. Show blocks in the
 * modal loop, so IsVisible is true only during that loop. Hide and the close button post an Accept
 * close request. Destruction discards any temporary sphere a create dialog left behind.
 */
#include "Ui/BrowserDialog.hpp"

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "Handlers/CreateIssueDialogs.hpp"
#include "Session/AppState.hpp"
#include "Ui/BrowserWindowSupport.hpp"
#include "Ui/PageOrigin.hpp"

namespace mirlec::ui {

namespace {

constexpr short BrowserItem = 1;
constexpr short CloseButtonItem = 2;

}  // namespace

BrowserDialog::BrowserDialog(GSResModule resourceModule, GSResID resourceId)
    : DG::ModalDialog(resourceModule, resourceId, resourceModule),
      IBrowserWindow(false),
      browser(*this, BrowserItem) {
    // Registers the dialog as its own panel observer, so the panel and button events below reach
    // it.
    Attach(static_cast<DG::PanelObserver&>(*this));
}

BrowserDialog::~BrowserDialog() {
    // A temporary sphere still held when a dialog goes belongs to a create dialog that ended
    // without confirmation (its close box, or its loop ended from outside): it leaves the model
    // too. Nothing may leave a destructor.
    try {
        services::WebIncommingInteractions::DiscardTemporarySphere();
    } catch (...) {
        // If discarding raises, the sphere is at least dropped from the state, provided the state
        // still exists.
        if (const auto state = services::AppState::PeekInstance()) state->TemporarySphere.reset();
    }
}

void BrowserDialog::RunRefreshFunction() {
    if (const auto script = ConfiguredRefreshFunction()) browser.ExecuteJS(*script);
}

void BrowserDialog::InitBrowserControl(const GS::UniString& pageAddress, short width, short height,
                                       const GS::UniString& title) {
    OfferPageObject(
        browser, pageAddress,
        controllers::BrowserCallbacksJS::GenerateCBObject(AddOnVersion(GetResourceModule()), this));
    ForwardUrlChanges(browser, urlChangeHandler);
    DG::Dialog::SetTitle(title);
    // Kept because the panel is not open yet; PanelOpened applies them.
    clientWidth = width;
    clientHeight = height;
    SetMinClientSize(width, height);
    browser.LoadURL(pageAddress);
}

void BrowserDialog::LoadUrl(const GS::UniString& pageAddress, const GS::UniString* suffix) {
    browser.LoadURL(suffix != nullptr ? pageAddress + *suffix : pageAddress);
    browser.Reload();
}

void BrowserDialog::SetTitle(const GS::UniString& title) {
    DG::Dialog::SetTitle(title);
}

void BrowserDialog::DeleteAllCookies() {
    browser.DeleteAllCookies();
}

void BrowserDialog::ExecuteJS(const GS::UniString& script) {
    browser.ExecuteJS(script);
}

bool BrowserDialog::IsVisible() {
    return running;
}

bool BrowserDialog::Show() {
    // Invoke returns only when the modal loop ends, so running is true exactly for that loop.
    running = true;
    Invoke();
    running = false;
    return true;
}

bool BrowserDialog::Hide() {
    PostCloseRequest(Accept);
    return true;
}

void BrowserDialog::PanelOpened(const DG::PanelOpenEvent&) {
    SetClientSize(clientWidth, clientHeight, DG::Dialog::TopLeft, false);
    // The control sits 4 pixels smaller each way: a client area of 800 by 600 gives a browser of
    // 796 by 596.
    browser.SetSize(static_cast<short>(clientWidth - 4), static_cast<short>(clientHeight - 4));
}

void BrowserDialog::PanelResizing(const DG::PanelResizeEvent& ev) {
    browser.Resize(ev.GetHorizontalChange(), ev.GetVerticalChange());
}

void BrowserDialog::ButtonClicked(const DG::ButtonClickEvent& ev) {
    if (ev.GetSource() != nullptr && ev.GetSource()->GetId() == CloseButtonItem)
        PostCloseRequest(Accept);
}

}  // namespace mirlec::ui
