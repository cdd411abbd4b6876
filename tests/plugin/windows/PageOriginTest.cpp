// The page object belongs to the add-on's own pages: the https pages of the configured web-page
// host. Another origin in the control reaches nothing, and a page that navigates away is opened in
// the system browser instead.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Ui/BrowserPalette.hpp"
#include "Ui/PageOrigin.hpp"
#include "WindowTestSupport.hpp"

namespace vessik::windowtest {
namespace {

using mirlec::ui::IsOwnPage;
using mirlec::ztWebEngine::BrowserPalette;

TEST(PageOrigin, OnlyHttpsPagesOfTheWebPageHostOnItsPortAreOwn) {
    // Unsetting the variable and reloading the settings makes the default web-page host apply.
    unsetenv("VESSIK_WEB_HOST");
    mirlec::services::configuration::DeploymentSettings::Reload();
    struct Row {
        const char* address;
        bool own;
    };
    const Row rows[] = {
        {"https://addin.pellaro.com/index.html", true},
        {"https://ADDIN.pellaro.com/editIssue.html?x=1#y", true},
        {"https://addin.pellaro.com:443/index.html", true},
        {"https://addin.pellaro.com:8443/index.html", false},
        {"http://addin.pellaro.com/index.html", false},
        {"https://addin.pellaro.com.evil.test/index.html", false},
        {"https://evil.test/addin.pellaro.com/index.html", false},
        {"https://user@evil.test/", false},
        {"file:///addin.pellaro.com/index.html", false},
        {"", false},
        {"not an address", false},
    };
    // The host match ignores case, and an explicit 443 counts as the default port. Another port,
    // http, a longer host name, the host in the path, a user part, file addresses, empty text and
    // non-addresses are all refused.
    for (const Row& row : rows) EXPECT_EQ(IsOwnPage(row.address), row.own) << row.address;

    // With a host and port configured, the port must match exactly: leaving it out, which means
    // 443, is refused.
    setenv("VESSIK_WEB_HOST", "127.0.0.1:8443", 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    EXPECT_TRUE(IsOwnPage("https://127.0.0.1:8443/index.html"));
    EXPECT_FALSE(IsOwnPage("https://127.0.0.1/index.html"));
    // Restored so that later tests see the default host.
    unsetenv("VESSIK_WEB_HOST");
    mirlec::services::configuration::DeploymentSettings::Reload();
}

class PageOriginTest : public WindowTest {
protected:
    // Runs the loop so the page has loaded, then returns the main palette's control, or null if no
    // palette was found.
    DG::BrowserBase* MainControl() {
        Windows()->Show(Id::MainPalette);
        Loop().RunUntilIdle();
        DG::Palette* palette = vhost::ui::FindPalette(BrowserPalette::PaletteGuid(1));
        return palette == nullptr ? nullptr : vhost::ui::BrowserOf(*palette);
    }
};

TEST_F(PageOriginTest, APageThatNavigatesAwayIsOpenedInTheSystemBrowserAndTheControlStays) {
    DG::BrowserBase* control = MainControl();
    ASSERT_NE(control, nullptr);
    // Clears earlier shell records so only this navigation's open is counted.
    vhost::ClearRecorded("shell");
    // The navigation is refused: the control keeps its page and the address goes to the system
    // browser instead. The page object still answers afterwards.
    EXPECT_FALSE(control->Navigate("https://evil.test/login.html"));
    EXPECT_EQ(control->GetURL().ToUtf8(), PageAddress("index.html"));
    EXPECT_EQ(vhost::Recorded("shell"),
              (std::vector<std::string>{"open https://evil.test/login.html"}));
    EXPECT_EQ(JS::Describe(control->Call("ACAPI.getVersionInfo")), "\"2.1.3\"");

    // Within the add-on's pages the page goes where it likes.
    EXPECT_TRUE(control->Navigate(PageAddress("editIssue.html")));
    EXPECT_EQ(control->GetURL().ToUtf8(), PageAddress("editIssue.html"));
    EXPECT_EQ(vhost::Recorded("shell").size(), 1u);
}

TEST_F(PageOriginTest, APageThatNavigatesToAnythingButAWebAddressOpensNothingAndStays) {
    DG::BrowserBase* control = MainControl();
    ASSERT_NE(control, nullptr);
    // Drive paths, share paths and other non-web schemes are neither navigated to nor opened; each
    // leaves one debug line and the page stays where it was.
    for (const char* address :
         {"file:///C:/Users/x/x.exe", "C:\\Users\\x\\x.exe", "\\\\host\\share\\x.exe",
          "search-ms:query=x", "ms-msdt:/id PCWDiagnostic"}) {
        SCOPED_TRACE(address);
        vhost::ClearRecorded("shell");
        vhost::ClearRecorded("debug");
        EXPECT_FALSE(control->Navigate(address));
        EXPECT_EQ(control->GetURL().ToUtf8(), PageAddress("index.html"));
        EXPECT_TRUE(vhost::Recorded("shell").empty());
        EXPECT_EQ(vhost::Recorded("debug").size(), 1u);
    }
}

TEST_F(PageOriginTest, ACallFromAnotherOriginIsRefusedAndReported) {
    DG::BrowserBase* control = MainControl();
    ASSERT_NE(control, nullptr);
    // The control ends up elsewhere without asking (the add-on loading another address).
    control->LoadURL("https://evil.test/page.html");
    vhost::ClearRecorded("report");
    mirlec::services::AppState::GetInstance()->ClippingAreaOnly = false;
    // Refused: the call returns undefined, the state is left unchanged, and exactly one report
    // names the function and the refusal.
    EXPECT_EQ(JS::Describe(control->Call("ACAPI.toggleClippingAreaOnlyState")), "undefined");
    EXPECT_FALSE(mirlec::services::AppState::GetInstance()->ClippingAreaOnly);
    const auto reports = vhost::Recorded("report");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("toggleClippingAreaOnlyState"), std::string::npos);
    EXPECT_NE(reports[0].find("refused"), std::string::npos);

    control->LoadURL(PageAddress("index.html"));
    // Back on an own page, the toggle works and returns the new state: false flipped to true.
    EXPECT_EQ(JS::Describe(control->Call("ACAPI.toggleClippingAreaOnlyState")), "true");
}

TEST_F(PageOriginTest, EveryCallChecksTheOriginOfThePageShownAtTheTimeOfTheCall) {
    // The page host is changed before the window opens, so the control loads its page from that
    // host.
    setenv("VESSIK_WEB_HOST", "pages.elsewhere.test", 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    // The configuration's page addresses follow the setting.
    DG::BrowserBase* control = MainControl();
    unsetenv("VESSIK_WEB_HOST");
    mirlec::services::configuration::DeploymentSettings::Reload();
    ASSERT_NE(control, nullptr);
    // The page was the add-on's when the window opened; under the changed setting it is another
    // origin, and its calls are refused.
    vhost::ClearRecorded("report");
    // The origin is judged against the settings in force at call time, not when the page loaded,
    // so once the setting is restored this call is refused.
    EXPECT_EQ(JS::Describe(control->Call("ACAPI.getVersionInfo")), "undefined");
    EXPECT_EQ(vhost::Recorded("report").size(), 1u);
}

}  // namespace
}  // namespace vessik::windowtest
