// The browser palette: a host palette holding the browser control, made by the window manager
// for windows 1 and 4.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DG/Palette.hpp"
#include "Ui/BrowserPalette.hpp"
#include "WindowTestSupport.hpp"

namespace vessik::windowtest {
namespace {

using mirlec::ztWebEngine::BrowserPalette;

// Scans the list for an exact, case-sensitive match; an empty list gives false.
bool HasEvent(const std::vector<std::string>& events, const std::string& event) {
    for (const std::string& e : events)
        if (e == event) return true;
    return false;
}

// Kinds 1 to 5 each have their own expected identity, while kinds 0 and 6, outside that range, are
// expected to share one identity.
TEST(BrowserPaletteIdentity, TheKindPicksTheHostIdentity) {
    const struct {
        int kind;
        const char* guid;
    } cases[] = {
        {1, "4E70AC60-012A-45FF-A44B-C47623A43208"}, {2, "5A266B8A-C28C-4726-A60F-ACCC88A112A3"},
        {3, "15085AD4-AD26-42D1-81C0-10149D12E3D4"}, {4, "D97A3E48-FDB0-4A4D-8C20-A538F16D4B26"},
        {5, "3675FEF7-3955-441A-BE17-341C4AD42CC0"}, {0, "00000000-0000-0000-0000-000000000000"},
        {6, "00000000-0000-0000-0000-000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserPalette::PaletteGuid(c.kind).ToUniString().ToUtf8(), c.guid) << c.kind;
}

TEST_F(WindowTest, TheMainPaletteOpensWithItsPageSizeTitleAndPageObject) {
    // Shows the palette through the window manager, then finds the host palette by the identity of
    // kind 1, as BrowserPaletteIdentity expects.
    Windows()->Show(Id::MainPalette);

    DG::Palette* palette = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1));
    ASSERT_NE(palette, nullptr);
    const DG::PanelRecord& record = palette->GetRecord();
    EXPECT_TRUE(record.visible);
    EXPECT_EQ(record.title.ToUtf8(), "Quenlar Vessik");
    EXPECT_EQ(record.resourceId, 32601);
    EXPECT_EQ(record.clientWidth, 400);
    EXPECT_EQ(record.clientHeight, 400);
    // The minimum equals the opening size, so the palette can grow but never shrink below 400 by
    // 400, as the resize test below relies on.
    EXPECT_EQ(record.minClientWidth, 400);
    EXPECT_EQ(record.minClientHeight, 400);
    EXPECT_TRUE(HasEvent(record.events, "begin event processing"));
    EXPECT_TRUE(HasEvent(record.events, "activate"));
    EXPECT_TRUE(HasEvent(record.events, "show -32768"));

    const auto browser = BrowserOf("Quenlar Vessik");
    ASSERT_NE(browser, nullptr);
    // The control is 4 smaller than the 400 by 400 client area in each dimension, and the resize
    // test keeps that offset.
    EXPECT_EQ(browser->width, 396);
    EXPECT_EQ(browser->height, 396);
    // Exactly one load is expected: the page given at creation, with exactly one script object
    // registered for it.
    EXPECT_EQ(browser->loads, std::vector<GS::UniString>{PageAddress("index.html")});
    EXPECT_EQ(browser->jsObjects, std::vector<GS::UniString>{"ACAPI"});
    EXPECT_TRUE(vhost::ui::HotKeysEnabled());  // start-up's palettes leave the hot keys alone

    // The page reaches the add-on through its object.
    DG::BrowserBase* control = vhost::ui::BrowserOf(*palette);
    ASSERT_NE(control, nullptr);
    // Describe renders the result as JavaScript text, so a string comes back with its quotes.
    EXPECT_EQ(JS::Describe(control->Call("ACAPI.getVersionInfo")), "\"2.1.3\"");
}

TEST_F(WindowTest, TheViewpointsPaletteHasItsOwnIdentityAndSize) {
    Windows()->Show(Id::Viewpoints);
    // Kind 4 has its own identity, so this lookup cannot find the main palette opened by other
    // tests.
    DG::Palette* palette = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(4));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetTitle().ToUtf8(), "Viewpoints");
    EXPECT_EQ(palette->GetClientWidth(), 800);
    EXPECT_EQ(palette->GetClientHeight(), 600);
    EXPECT_EQ(BrowserOf("Viewpoints")->loads,
              std::vector<GS::UniString>{PageAddress("viewpoint.html")});
}

TEST_F(WindowTest, ThePaletteGrowsItsBrowserAndCannotShrinkBelowItsSize) {
    Windows()->Show(Id::MainPalette);
    DG::Palette* palette = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1));
    ASSERT_NE(palette, nullptr);

    // Sizes change by deltas: 400+50=450 and 400+20=420 client, so the browser is 450-4=446 wide
    // and 420-4=416 high.
    EXPECT_TRUE(palette->UserResize(50, 20));
    EXPECT_EQ(BrowserOf("Quenlar Vessik")->width, 446);
    EXPECT_EQ(BrowserOf("Quenlar Vessik")->height, 416);

    // 450-100=350 and 420-100=320 are both below 400, so each is clamped to the minimum and the
    // browser goes back to 396.
    EXPECT_TRUE(palette->UserResize(-100, -100));  // stops at the registered size
    EXPECT_EQ(palette->GetClientWidth(), 400);
    EXPECT_EQ(palette->GetClientHeight(), 400);
    EXPECT_EQ(BrowserOf("Quenlar Vessik")->width, 396);
    EXPECT_EQ(BrowserOf("Quenlar Vessik")->height, 396);
    // Already at the minimum, nothing can change, so the resize reports false.
    EXPECT_FALSE(palette->UserResize(-10, -10));
}

TEST_F(WindowTest, ClosingThePaletteOnlyHidesItAndShowBringsItBackWithItsPage) {
    const auto windows = Windows();
    windows->Show(Id::MainPalette);
    // The first load must finish here, or the load counts checked at the end could include it
    // late.
    Loop().RunUntilIdle();  // the page load completes
    DG::Palette* palette = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1));
    ASSERT_NE(palette, nullptr);

    // The user's close reports success, but the palette object and the manager's open entry both
    // survive, hidden.
    EXPECT_TRUE(palette->UserClose());
    EXPECT_FALSE(palette->IsVisible());
    const auto open = windows->GetOpenWindow(Id::MainPalette);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->IsVisible());

    windows->Show(Id::MainPalette);
    Loop().RunUntilIdle();
    EXPECT_TRUE(palette->IsVisible());
    // The same palette object comes back, not a newly made one.
    EXPECT_EQ(vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1)), palette);
    const auto browser = BrowserOf("Quenlar Vessik");
    // One load, no reloads and one completed page load: showing a hidden palette again does not
    // touch its page.
    EXPECT_EQ(browser->loads.size(), 1u);
    EXPECT_EQ(browser->reloads, 0);
    EXPECT_EQ(browser->pageLoads, 1);
}

TEST_F(WindowTest, PaletteShowAndHideAnswerWhetherTheyChangedSomething) {
    // Made directly, outside the window manager, with the hot-key flag off; Show and Hide return
    // true only when visibility actually changes.
    BrowserPalette palette(resources, mirlec::resources::BrowserPaletteDialog, 4, false);
    EXPECT_FALSE(palette.IsVisible());
    EXPECT_FALSE(palette.Hide());
    EXPECT_TRUE(palette.Show());
    EXPECT_FALSE(palette.Show());
    EXPECT_TRUE(palette.IsVisible());
    EXPECT_TRUE(palette.Hide());
    EXPECT_FALSE(palette.IsVisible());
    // keep is set for this palette, so a manager would hide it rather than drop it.
    EXPECT_TRUE(palette.keep);
}

TEST_F(WindowTest, APaletteWithTheHotKeyFlagTakesTheKeyboardWhileItShowsItsPage) {
    // With the hot-key flag on, InitBrowserControl alone takes the keyboard, even before Show.
    BrowserPalette palette(resources, mirlec::resources::BrowserPaletteDialog, 1, true);
    palette.InitBrowserControl(PageAddress("index.html"), 400, 400, "Quenlar Vessik");
    EXPECT_FALSE(vhost::ui::HotKeysEnabled());
    palette.Show();
    // Closing gives the keyboard back, and LoadUrl takes it again while the page is shown.
    EXPECT_TRUE(palette.UserClose());
    EXPECT_TRUE(vhost::ui::HotKeysEnabled());
    palette.LoadUrl(PageAddress("index.html"), nullptr);
    EXPECT_FALSE(vhost::ui::HotKeysEnabled());
}

TEST_F(WindowTest, LoadUrlLoadsWithTheSuffixThenReloads) {
    BrowserPalette palette(resources, mirlec::resources::BrowserPaletteDialog, 1, false);
    palette.InitBrowserControl(PageAddress("index.html"), 400, 400, "Quenlar Vessik");
    const GS::UniString suffix("#issue-12");
    // The suffix is appended to the address: the second load is the address followed by the
    // suffix, and it counts as one reload.
    palette.LoadUrl(PageAddress("index.html"), &suffix);
    const auto browser = BrowserOf("Quenlar Vessik");
    EXPECT_EQ(browser->loads, (std::vector<GS::UniString>{PageAddress("index.html"),
                                                          PageAddress("index.html#issue-12")}));
    EXPECT_EQ(browser->reloads, 1);
}

TEST_F(WindowTest, WithoutARefreshFunctionRefreshRunsNoScript) {
    BrowserPalette palette(resources, mirlec::resources::BrowserPaletteDialog, 1, false);
    palette.InitBrowserControl(PageAddress("index.html"), 400, 400, "Quenlar Vessik");
    // No refresh function was set, so this adds nothing to scripts; only the ExecuteJS script is
    // recorded.
    palette.RunRefreshFunction();
    palette.ExecuteJS("ApplyFilter();");
    palette.DeleteAllCookies();
    const auto browser = BrowserOf("Quenlar Vessik");
    EXPECT_EQ(browser->scripts, std::vector<GS::UniString>{"ApplyFilter();"});
    EXPECT_EQ(browser->cookieDeletions, 1);
}

TEST_F(WindowTest, APageSetsTheTitleOfItsOwnPaletteOnly) {
    const auto windows = Windows();
    windows->Show(Id::MainPalette);
    windows->Show(Id::Viewpoints);
    DG::Palette* viewpoints = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(4));
    ASSERT_NE(viewpoints, nullptr);
    // setWindowTitle returns true and renames only the palette whose control made the call.
    EXPECT_EQ(JS::Describe(vhost::ui::BrowserOf(*viewpoints)
                               ->Call("ACAPI.setWindowTitle", JS::Value("Issue 1001"))),
              "true");
    EXPECT_EQ(viewpoints->GetTitle().ToUtf8(), "Issue 1001");
    EXPECT_EQ(vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1))->GetTitle().ToUtf8(),
              "Quenlar Vessik");
}

}  // namespace
}  // namespace vessik::windowtest
