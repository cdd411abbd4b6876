#pragma once

#include "DG/Browser.hpp"
#include "DG/Palette.hpp"
#include "DG/Panel.hpp"
#include "GSRoot/Guid.hpp"
#include "Windows/IBrowserWindow.hpp"

namespace mirlec::ztWebEngine {

// The modeless browser window: a host palette whose one item is the browser control. Closing it
// only hides it; the window manager keeps it until the add-on unloads.
class BrowserPalette : public IBrowserWindow, public DG::Palette, public DG::PanelObserver {
public:
    // `kind` picks the palette's fixed host identity (1 to 5; any other: the null identity).
    // With `disableHotKeys` the host's hot keys are off while the palette shows its page.
    BrowserPalette(GSResModule resourceModule, GSResID resourceId, const int& kind,
                   bool disableHotKeys);
    ~BrowserPalette() override;

    static GS::Guid PaletteGuid(int kind);

    void RunRefreshFunction() override;
    void InitBrowserControl(const GS::UniString& pageAddress, short width, short height,
                            const GS::UniString& title) override;
    void LoadUrl(const GS::UniString& pageAddress, const GS::UniString* suffix) override;
    void SetTitle(const GS::UniString& title) override;
    void DeleteAllCookies() override;
    void ExecuteJS(const GS::UniString& script) override;
    bool IsVisible() override;
    // False, changing nothing, when the palette is visible already.
    bool Show() override;
    // False, changing nothing, when the palette is hidden already.
    bool Hide() override;

    void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
    void PanelResizing(const DG::PanelResizeEvent& ev) override;
    void PanelResized(const DG::PanelResizeEvent& ev) override;

private:
    DG::Browser browser;
    short initialWidth = 0;
    short initialHeight = 0;
    bool disableHotKeys;
};

}  // namespace mirlec::ztWebEngine
