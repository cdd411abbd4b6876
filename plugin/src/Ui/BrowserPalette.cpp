/*
 * Implements the modeless browser window on a host palette. The constructor binds the browser
 * control to item 1 and makes the palette the observer of its own panel events; the destructor
 * undoes that. InitBrowserControl must run before the page is usable: it offers the guarded page
 * object, forwards URL changes, loads the page, and sizes the palette and the control. Show and
 * Hide act only when visibility actually changes, and a close request just hides the palette. When
 * hot keys are to be disabled, init and every load turn them off, and a close request turns them
 * back on.
 */
#include "Ui/BrowserPalette.hpp"

#include "Callbacks/BrowserCallbacksJS.hpp"
#include "DG/HotKeys.hpp"
#include "Ui/BrowserWindowSupport.hpp"
#include "Ui/PageOrigin.hpp"

namespace mirlec::ztWebEngine {

namespace {

// The value the host's show and hot-key calls take for a palette of an add-on.
constexpr short PaletteReference = static_cast<short>(0x8000);
// The same value is given to the disable calls on init and load and to the enable call on a close
// request.
constexpr Int32 HotKeyFlags = 0x8000;
// Item number of the browser control in the palette's resource; the constructor binds `browser` to
// it.
constexpr short BrowserItem = 1;

}  // namespace

BrowserPalette::BrowserPalette(GSResModule resourceModule, GSResID resourceId, const int& kind,
                               bool disableHotKeys)
    : IBrowserWindow(true),
      DG::Palette(resourceModule, resourceId, resourceModule, PaletteGuid(kind)),
      browser(*this, BrowserItem),
      disableHotKeys(disableHotKeys) {
    // Without this the close request and resize handlers below would not be called; the destructor
    // detaches the same observer.
    Attach(*this);
}

BrowserPalette::~BrowserPalette() {
    Detach(*this);
}

// Kinds 1 to 5 each get one fixed guid, and any other kind gets the null guid; the constructor
// passes the result to the host as the palette's identity.
GS::Guid BrowserPalette::PaletteGuid(int kind) {
    switch (kind) {
        case 1:
            return GS::Guid("{4E70AC60-012A-45FF-A44B-C47623A43208}");
        case 2:
            return GS::Guid("{5A266B8A-C28C-4726-A60F-ACCC88A112A3}");
        case 3:
            return GS::Guid("{15085AD4-AD26-42D1-81C0-10149D12E3D4}");
        case 4:
            return GS::Guid("{D97A3E48-FDB0-4A4D-8C20-A538F16D4B26}");
        case 5:
            return GS::Guid("{3675FEF7-3955-441A-BE17-341C4AD42CC0}");
        default:
            return GS::NULLGuid;
    }
}

void BrowserPalette::RunRefreshFunction() {
    if (const auto script = ui::ConfiguredRefreshFunction()) browser.ExecuteJS(*script);
}

void BrowserPalette::InitBrowserControl(const GS::UniString& pageAddress, short width, short height,
                                        const GS::UniString& title) {
    BeginEventProcessing();
    // The page object is built from the add-on version read from this palette's resource module
    // and from this window, and it is registered only when the page is one of the add-on's own.
    ui::OfferPageObject(browser, pageAddress,
                        controllers::BrowserCallbacksJS::GenerateCBObject(
                            ui::AddOnVersion(GetResourceModule()), this));
    ui::ForwardUrlChanges(browser, urlChangeHandler);
    browser.LoadURL(pageAddress);

    initialWidth = width;
    initialHeight = height;
    // The user may enlarge the palette, never shrink it below its registered size.
    SetMinClientSize(width, height);
    SetClientSize(width, height, DG::Dialog::TopLeft, false);
    // The control is 4 units smaller than the client area in each direction, so a 400 by 300
    // palette gets a 396 by 296 control; resizes later move it by the palette's deltas, keeping
    // that margin.
    browser.SetSize(static_cast<short>(width - 4), static_cast<short>(height - 4));

    DG::Dialog::SetTitle(title);
    Activate();
    if (disableHotKeys) DGDisableHotKeys(HotKeyFlags);
}

void BrowserPalette::LoadUrl(const GS::UniString& pageAddress, const GS::UniString* suffix) {
    // With a suffix the two strings are joined as they are: page "A" with suffix "B" loads "AB".
    // The reload follows the load in both cases.
    browser.LoadURL(suffix != nullptr ? pageAddress + *suffix : pageAddress);
    browser.Reload();
    if (disableHotKeys) DGDisableHotKeys(HotKeyFlags);
}

void BrowserPalette::SetTitle(const GS::UniString& title) {
    DG::Dialog::SetTitle(title);
}

void BrowserPalette::DeleteAllCookies() {
    browser.DeleteAllCookies();
}

void BrowserPalette::ExecuteJS(const GS::UniString& script) {
    browser.ExecuteJS(script);
}

bool BrowserPalette::IsVisible() {
    return DG::ModelessBase::IsVisible();
}

bool BrowserPalette::Show() {
    if (DG::ModelessBase::IsVisible()) return false;
    DG::ModelessBase::Show(PaletteReference);
    return true;
}

bool BrowserPalette::Hide() {
    if (!DG::ModelessBase::IsVisible()) return false;
    DG::ModelessBase::Hide();
    return true;
}

void BrowserPalette::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) {
    // Closing only hides: the palette stays open in the window manager with its page.
    Hide();
    *accepted = true;
    // Runs even when Hide returned false because the palette was already hidden, so the hot keys
    // come back on with every close request.
    if (disableHotKeys) DGEnableHotKeys(HotKeyFlags);
}

// Nothing happens while the size is changing; the control is moved once, in PanelResized.
void BrowserPalette::PanelResizing(const DG::PanelResizeEvent&) {}

void BrowserPalette::PanelResized(const DG::PanelResizeEvent& ev) {
    BeginMoveResizeItems();
    // The control changes by exactly the palette's horizontal and vertical change, so the 4-unit
    // margin set at init is kept; the Begin/End pair brackets the item move.
    browser.Resize(ev.GetHorizontalChange(), ev.GetVerticalChange());
    EndMoveResizeItems();
}

}  // namespace mirlec::ztWebEngine
