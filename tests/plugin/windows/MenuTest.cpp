// The add-on's menu: "Login" as the main palette's switch with its check mark, "Publish" and
// "Help"; KX10 as the end of a login.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "Authentication/AuthToken.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Menu/MenuCommandHandler.hpp"
#include "Ui/BrowserPalette.hpp"
#include "WindowTestSupport.hpp"

namespace vessik::windowtest {
namespace {

// Before each test this registers the add-on's menu and installs MenuCommandHandler for it; the
// Windows() call is made only for its effect, and its result is not kept.
class MenuTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(ACAPI_MenuItem_RegisterMenu(32500, 32520, MenuCode_UserDef, 0), NoError);
        ASSERT_EQ(ACAPI_MenuItem_InstallMenuHandler(32500, MenuCommandHandler), NoError);
        Windows();
    }

    // The maximum validity keeps the token from expiring during a test, so the login checks see a
    // logged-in user.
    void LogIn() {
        AuthToken token;
        token.bearerToken.Set("access");
        token.refreshToken.Set("refresh");
        token.validity.Set(std::numeric_limits<Int32>::max());
        mirlec::authentication::Authenticator::GetInstance()->SetTokenForTesting(token);
    }

    // Routes the choice through the host's add-on the way a user's pick would go, on the add-on's
    // menu unless another is given.
    GSErrCode Choose(Int16 item, Int16 menu = 32500) {
        return TheHost().AddOn().ChooseMenuItem(API_MenuItemRef{menu, item});
    }

    // Item 1 is Login. The EXPECT inside this static helper still fails the calling test if the
    // flags cannot be read.
    static bool LoginChecked() {
        const API_MenuItemRef item{32500, 1};
        GSFlags flags = 0;
        EXPECT_EQ(ACAPI_MenuItem_GetMenuItemFlags(&item, &flags), NoError);
        return (flags & API_MenuItemChecked) != 0;
    }

    static DG::Palette* MainPalette() {
        return vhost::ui::FindPalette(mirlec::ztWebEngine::BrowserPalette::PaletteGuid(1));
    }

    // Reports whether any handler asked the host to keep the add-on loaded.
    bool KeptInMemory() { return TheHost().AddOn().GetKeepInMemory(); }
};

TEST_F(MenuTest, LoginShowsAndHidesTheMainPaletteWithTheCheckMarkInStep) {
    LogIn();
    EXPECT_EQ(Choose(1), NoError);
    DG::Palette* palette = MainPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->IsVisible());
    EXPECT_TRUE(LoginChecked());
    EXPECT_TRUE(KeptInMemory());

    EXPECT_EQ(Choose(1), NoError);
    EXPECT_FALSE(palette->IsVisible());
    EXPECT_FALSE(LoginChecked());

    EXPECT_EQ(Choose(1), NoError);
    EXPECT_TRUE(palette->IsVisible());
    EXPECT_TRUE(LoginChecked());
    EXPECT_EQ(MainPalette(), palette);  // the one palette, shown again

    // Its page: loaded when made, then once more by every toggle, the hiding one included.
    const auto browser = BrowserOf("Quenlar Vessik");
    // Four loads: one when the palette is made, plus one for each of the three toggles, and the
    // last three count as reloads.
    EXPECT_EQ(browser->loads.size(), 4u);
    for (const GS::UniString& load : browser->loads)
        EXPECT_EQ(load.ToUtf8(), PageAddress("index.html"));
    EXPECT_EQ(browser->reloads, 3);
    // The login flow opens nothing in the system browser.
    EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
}

TEST_F(MenuTest, TheCheckMarkFollowsOnlyTheLoginAction) {
    LogIn();
    Choose(1);
    ASSERT_TRUE(MainPalette()->UserClose());
    EXPECT_TRUE(LoginChecked());  // closed by the user: the mark stays

    // The toggle goes by visibility, not by the check mark: the palette is hidden, so Login shows
    // it even though the mark was already set.
    Choose(1);  // the palette was hidden: shown again
    EXPECT_TRUE(MainPalette()->IsVisible());
    EXPECT_TRUE(LoginChecked());
}

TEST_F(MenuTest, TheLoginCommandTogglesTheMainPaletteAsTheMenuDoes) {
    LogIn();
    // With null arguments and false, the command handler has the same effect as choosing menu item
    // 1.
    EXPECT_EQ(LoginCommandHandler(nullptr, nullptr, false), NoError);
    ASSERT_NE(MainPalette(), nullptr);
    EXPECT_TRUE(MainPalette()->IsVisible());
    EXPECT_TRUE(LoginChecked());

    EXPECT_EQ(LoginCommandHandler(nullptr, nullptr, false), NoError);  // visible: hidden
    EXPECT_FALSE(MainPalette()->IsVisible());
    EXPECT_FALSE(LoginChecked());
}

TEST_F(MenuTest, LoginWithoutAUsableIdentityProviderSaysSoAndOpensNothing) {
    // No LogIn here: the choice still returns NoError, but it only reports, and it makes no
    // palette and sets no check mark.
    EXPECT_EQ(Choose(1), NoError);
    EXPECT_EQ(vhost::Recorded("report"),
              std::vector<std::string>{"Login is unavailable: the identity provider could not be "
                                       "reached when the add-on started. Restart the add-on "
                                       "after fixing it."});
    EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
    EXPECT_EQ(MainPalette(), nullptr);
    EXPECT_FALSE(LoginChecked());
}

TEST_F(MenuTest, PublishNeedsALoginAndAnActiveProject) {
    // Item 2 is Publish; it is chosen twice, first logged out and then logged in with no project.
    EXPECT_EQ(Choose(2), NoError);  // logged out
    LogIn();
    EXPECT_EQ(Choose(2), NoError);  // no active project
    // Neither choice posted any work to the event loop, so no Export window can open later.
    EXPECT_EQ(Loop().RunUntilIdle(), 0u);
    EXPECT_EQ(vhost::ui::LastWindowRecord("Export"), nullptr);
    EXPECT_FALSE(KeptInMemory());  // neither asked to keep the add-on loaded
}

TEST_F(MenuTest, PublishOpensTheExportWindowFromTheEventLoop) {
    LogIn();
    // emplace gives the app state an active project, which is the second condition Publish needs.
    mirlec::services::AppState::GetInstance()->ActiveProject.emplace();
    bool opened = false;
    // The modal loop ends only when the window is closed, so the close is posted to the event loop
    // rather than done inside the callback.
    WhenModalOpens([&](DG::ModalDialog& dialog) {
        opened = true;
        EXPECT_EQ(dialog.GetTitle().ToUtf8(), "Export");
        Loop().Post([] { PaletteController::GetInstance()->Close(Id::Export); });
    });

    EXPECT_EQ(Choose(2), NoError);
    // The handler only posts the work and asks to stay loaded; the window opens on the next run of
    // the loop.
    EXPECT_FALSE(opened);  // not inside the menu handler
    EXPECT_TRUE(KeptInMemory());
    Loop().RunUntilIdle();
    EXPECT_TRUE(opened);
    const auto browser = BrowserOf("Export");
    ASSERT_NE(browser, nullptr);
    // Not open before, so nothing to reload: made with its page.
    EXPECT_EQ(browser->loads, std::vector<GS::UniString>{PageAddress("exportWindow.html")});
    EXPECT_EQ(browser->reloads, 0);
}

TEST_F(MenuTest, APublishThatFailsInTheEventLoopIsCaughtThere) {
    LogIn();
    mirlec::services::AppState::GetInstance()->ActiveProject.emplace();
    // The throwing factory makes the posted Publish work fail inside the loop, after the menu
    // handler has already returned NoError.
    PaletteController::GetInstance()->RegisterFactory(
        Id::Export, []() -> std::shared_ptr<mirlec::ztWebEngine::IBrowserWindow> {
            throw std::runtime_error("no window today");
        });
    EXPECT_EQ(Choose(2), NoError);
    Loop().RunUntilIdle();
    const std::vector<std::string> debug = vhost::Recorded(vhost::channel::Debug);
    ASSERT_EQ(debug.size(), 1u);
    // Exactly one debug line is expected, and it carries the exception's message after the Publish
    // prefix.
    EXPECT_NE(debug[0].find("Publish failed: no window today"), std::string::npos) << debug[0];
}

TEST_F(MenuTest, HelpOpensTheHelpCentre) {
    // Item 3 is Help: it records a single shell open for the help centre and keeps the add-on
    // loaded.
    EXPECT_EQ(Choose(3), NoError);
    EXPECT_EQ(vhost::Recorded(vhost::channel::ShellOpen),
              std::vector<std::string>{"open https://help.pellaro.com/hc/en-ca"});
    EXPECT_TRUE(KeptInMemory());
}

TEST_F(MenuTest, OtherMenusOnlyKeepTheAddOnLoaded) {
    API_MenuParams params;
    // Menu 32501 is not the add-on's main menu, so its item is handled only by keeping the add-on
    // loaded.
    params.menuItemRef = API_MenuItemRef{32501, 1};
    EXPECT_EQ(MenuCommandHandler(&params), NoError);
    EXPECT_TRUE(KeptInMemory());
    EXPECT_TRUE(vhost::Recorded(vhost::channel::ShellOpen).empty());
    EXPECT_EQ(MainPalette(), nullptr);
}

}  // namespace
}  // namespace vessik::windowtest
