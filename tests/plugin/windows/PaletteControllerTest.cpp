// The window manager's rules, with windows that record what is done to them.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Events/ProjectEventHandler.hpp"
#include "GSRoot/GSException.hpp"
#include "WindowTestSupport.hpp"

namespace vessik::windowtest {
namespace {

using Log = std::vector<std::string>;

// A palette-like window (kept, shown and hidden) or a dialog-like one (dropped after Show, which
// plays its modal loop by running `whileShown` while visible).
class FakeWindow : public mirlec::ztWebEngine::IBrowserWindow {
public:
    // The palette flag goes to the IBrowserWindow base, which owns the keep flag that Show reads.
    FakeWindow(std::string name, bool palette, std::shared_ptr<Log> log)
        : IBrowserWindow(palette), name(std::move(name)), log(std::move(log)) {}
    // Logging destruction lets tests see when the controller has let go of its last reference.
    ~FakeWindow() override { Note("destroyed"); }

    void RunRefreshFunction() override { Note("refresh"); }
    void InitBrowserControl(const GS::UniString& address, short width, short height,
                            const GS::UniString& title) override {
        Note("init " + address.ToUtf8() + " " + std::to_string(width) + "x" +
             std::to_string(height) + " " + title.ToUtf8());
        // The attempt is logged before the throw, so a failed init still shows in the log.
        if (failToInit) throw GS::GeneralException("no browser control");
    }
    void LoadUrl(const GS::UniString& address, const GS::UniString* suffix) override {
        Note("load " + address.ToUtf8() + (suffix != nullptr ? " + " + suffix->ToUtf8() : ""));
    }
    void SetTitle(const GS::UniString& title) override { Note("title " + title.ToUtf8()); }
    void DeleteAllCookies() override { Note("cookies"); }
    void ExecuteJS(const GS::UniString& script) override {
        Note("script " + script.ToUtf8());
        // An int is thrown, not a std::exception, to reach the handler's path for unknown
        // exceptions.
        if (failToRunScript) throw 42;
    }
    bool IsVisible() override { return visible; }
    // A kept window stays visible. Any other window runs whileShown inside Show, then turns
    // invisible and logs "closed" before returning, much as a modal loop returns once it ends.
    bool Show() override {
        Note("show");
        // The throw comes before visible is set, so a failed Show leaves the window invisible.
        if (failToShow) throw std::runtime_error("cannot show");
        visible = true;
        if (!keep) {
            if (whileShown) whileShown();
            visible = false;
            Note("closed");
        }
        return true;
    }
    bool Hide() override {
        Note("hide");
        visible = false;
        return true;
    }

    std::function<void()> whileShown;
    bool failToInit = false;
    bool failToShow = false;
    bool failToRunScript = false;

private:
    // Each entry starts with the window's name, the numeric value of its id.
    void Note(const std::string& what) { log->push_back(name + ": " + what); }

    std::string name;
    std::shared_ptr<Log> log;
    bool visible = false;
};

class PaletteControllerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The shared controller; Register and the tests all act on this one instance.
        controller = PaletteController::GetInstance();
    }

    // Registers a fake window under `id`; `made` receives every window the factory makes.
    void Register(Id id, bool palette, const std::string& page,
                  std::function<void(FakeWindow&)> made = {}) {
        // The log prefix is the id's integer value; the logs below read 1 for MainPalette, 2 for
        // CreateIssue and 4 for Viewpoints.
        const std::string name = std::to_string(static_cast<int>(id));
        // Only weak pointers are kept in windows, so the test never holds a window alive and can
        // check expired() to see when the controller dropped it.
        controller->RegisterFactory(id, [this, name, palette, made] {
            auto window = std::make_shared<FakeWindow>(name, palette, log);
            if (made) made(*window);
            windows.push_back(window);
            return window;
        });
        controller->RegisterTitle(id, GS::UniString("Window " + name, CC_UTF8));
        // Counts every request, so tests can tell whether showing or reloading asked for the page
        // address.
        controller->RegisterUrlProvider(id, [this, page] {
            ++addressRequests;
            return GS::UniString(page, CC_UTF8);
        });
        // Every registered window gets 300 by 200, the size that appears in the init log lines.
        controller->RegisterSize(id, 300, 200);
    }

    Log TakeLog() {
        Log taken;
        // Swapping leaves the shared log empty for the next step while returning what was
        // collected.
        taken.swap(*log);
        return taken;
    }

    std::shared_ptr<PaletteController> controller;
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::vector<std::weak_ptr<FakeWindow>> windows;
    int addressRequests = 0;
};

TEST_F(PaletteControllerTest, ANewWindowGetsItsPageSizeAndTitleAndIsShown) {
    Register(Id::Viewpoints, true, "viewpoint.html");
    controller->Show(Id::Viewpoints);
    // The new window is initialised with its address, size and title first, and only then shown.
    EXPECT_EQ(TakeLog(), (Log{"4: init viewpoint.html 300x200 Window 4", "4: show"}));
    ASSERT_NE(controller->GetOpenWindow(Id::Viewpoints), nullptr);
    EXPECT_TRUE(controller->GetOpenWindow(Id::Viewpoints)->IsVisible());
}

TEST_F(PaletteControllerTest, ShowingAWindowClosesTheOtherVisibleOnesButTheMainPalette) {
    Register(Id::MainPalette, true, "index.html");
    Register(Id::Viewpoints, true, "viewpoint.html");
    Register(Id::CreateIssue, false, "createIssue.html", [this](FakeWindow& dialog) {
        dialog.whileShown = [this] {
            // While the dialog runs: the main palette beside it, the other palette hidden.
            EXPECT_TRUE(controller->GetOpenWindow(Id::MainPalette)->IsVisible());
            EXPECT_FALSE(controller->GetOpenWindow(Id::Viewpoints)->IsVisible());
            EXPECT_NE(controller->GetOpenWindow(Id::CreateIssue), nullptr);
        };
    });
    controller->Show(Id::MainPalette);
    controller->Show(Id::Viewpoints);
    TakeLog();

    controller->Show(Id::CreateIssue);
    // The other palette is hidden before the dialog is even made; the dialog then runs, closes and
    // is destroyed inside the single Show call.
    EXPECT_EQ(TakeLog(), (Log{"4: hide", "2: init createIssue.html 300x200 Window 2", "2: show",
                              "2: closed", "2: destroyed"}));
    // A dialog is not kept open after it closes.
    EXPECT_EQ(controller->GetOpenWindow(Id::CreateIssue), nullptr);
    // The hidden palette stays open, hidden.
    ASSERT_NE(controller->GetOpenWindow(Id::Viewpoints), nullptr);
    EXPECT_FALSE(controller->GetOpenWindow(Id::Viewpoints)->IsVisible());
}

TEST_F(PaletteControllerTest, AnOpenWindowIsShownAgainWithoutANewPage) {
    Register(Id::MainPalette, true, "index.html");
    controller->Show(Id::MainPalette);
    controller->Close(Id::MainPalette);
    TakeLog();
    const int requestsBefore = addressRequests;

    // Only one show is logged and no address is requested, so the window is reused with its page;
    // the visible one's second Show does nothing.
    controller->Show(Id::MainPalette);  // hidden: shown again, same page
    controller->Show(Id::MainPalette);  // visible: nothing at all
    EXPECT_EQ(TakeLog(), Log{"1: show"});
    EXPECT_EQ(addressRequests, requestsBefore);
    EXPECT_EQ(windows.size(), 1u);
}

TEST_F(PaletteControllerTest, ADialogIsMadeAnewForEveryShowAndDroppedAfterItCloses) {
    Register(Id::Export, false, "exportWindow.html");
    controller->Show(Id::Export);
    controller->Show(Id::Export);
    // Each Show made a new dialog and asked for its address, and both dialogs are destroyed by
    // now.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0].expired());
    EXPECT_TRUE(windows[1].expired());
    EXPECT_EQ(controller->GetOpenWindow(Id::Export), nullptr);
    EXPECT_EQ(addressRequests, 2);
}

TEST_F(PaletteControllerTest, CloseHidesOnlyAnOpenVisibleWindow) {
    Register(Id::MainPalette, true, "index.html");
    controller->Close(Id::MainPalette);  // not open
    controller->Show(Id::MainPalette);
    controller->Close(Id::MainPalette);
    controller->Close(Id::MainPalette);  // hidden already
    // Only one hide is logged: Close does nothing on a window that is not open, and nothing on one
    // already hidden.
    EXPECT_EQ(TakeLog(), (Log{"1: init index.html 300x200 Window 1", "1: show", "1: hide"}));
    EXPECT_NE(controller->GetOpenWindow(Id::MainPalette), nullptr);
}

TEST_F(PaletteControllerTest, ReloadAsksForThePageAgainAndLoadsItInAnOpenWindowOnly) {
    Register(Id::MainPalette, true, "index.html");
    controller->Reload(Id::MainPalette, nullptr);  // not open: nothing
    EXPECT_EQ(addressRequests, 0);

    controller->Show(Id::MainPalette);
    controller->Close(Id::MainPalette);
    TakeLog();
    const GS::UniString suffix("?issue=12");
    // Each reload asks for the address again: 1 request from Show plus 2 reloads makes 3.
    controller->Reload(Id::MainPalette, nullptr);  // a hidden palette loads too
    controller->Reload(Id::MainPalette, &suffix);
    EXPECT_EQ(TakeLog(), (Log{"1: load index.html", "1: load index.html + ?issue=12"}));
    EXPECT_EQ(addressRequests, 3);
}

TEST_F(PaletteControllerTest, CookiesAreDeletedInAnOpenWindowOnly) {
    Register(Id::MainPalette, true, "index.html");
    // With no open window this is silent; only the later call, made while the window is open,
    // logs.
    controller->DeleteCookies(Id::MainPalette);
    controller->Show(Id::MainPalette);
    TakeLog();
    controller->DeleteCookies(Id::MainPalette);
    EXPECT_EQ(TakeLog(), Log{"1: cookies"});
}

TEST_F(PaletteControllerTest, AWindowChangeTellsTheMainPageWhileItIsOpen) {
    Register(Id::MainPalette, true, "index.html");
    Register(Id::Viewpoints, true, "viewpoint.html");
    controller->Show(Id::Viewpoints);
    TakeLog();
    // A window change runs canCreateActions() on the main page only while it is open, whether
    // visible or hidden; other notifications run nothing.
    EXPECT_EQ(ProjectEventHandler(APINotify_ChangeWindow, 0), NoError);  // not open: nothing
    EXPECT_TRUE(TakeLog().empty());

    controller->Show(Id::MainPalette);
    controller->Close(Id::MainPalette);
    TakeLog();
    EXPECT_EQ(ProjectEventHandler(APINotify_ChangeWindow, 0), NoError);  // hidden: told too
    EXPECT_EQ(ProjectEventHandler(APINotify_Save, 0), NoError);          // other events: nothing
    EXPECT_EQ(TakeLog(), Log{"1: script canCreateActions();"});
}

TEST_F(PaletteControllerTest, AWindowWhoseBrowserFailsToStartIsNotLeftOpen) {
    const struct {
        const char* what;
        Id id;
        bool palette;
        bool failToInit;
    } cases[] = {
        {"dialog, InitBrowserControl raises", Id::CreateIssue, false, true},
        {"dialog, Show raises", Id::EditIssue, false, false},
        {"palette, InitBrowserControl raises", Id::Viewpoints, true, true},
    };
    // Each case makes the first window fail, then checks that the failed window was neither kept
    // nor left alive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool fail = true;
        Register(c.id, c.palette, "page.html", [&c, &fail](FakeWindow& window) {
            window.failToInit = fail && c.failToInit;
            window.failToShow = fail && !c.failToInit;
        });
        EXPECT_ANY_THROW(controller->Show(c.id));
        EXPECT_EQ(controller->GetOpenWindow(c.id), nullptr);
        EXPECT_TRUE(windows.back().expired());  // nothing holds the failed window any more

        // The next Show makes the window anew, with its page.
        fail = false;
        TakeLog();
        controller->Show(c.id);
        const std::string name = std::to_string(static_cast<int>(c.id));
        // The retry begins with a fresh init, so the window is made anew with its page.
        EXPECT_EQ(TakeLog().front(), name + ": init page.html 300x200 Window " + name);
        // Closing here stops this case's window from being hidden by the next case's Show.
        controller->Close(c.id);
    }
}

TEST_F(PaletteControllerTest, AFailureInTheProjectEventHandlerStaysThere) {
    Register(Id::MainPalette, true, "index.html",
             [](FakeWindow& window) { window.failToRunScript = true; });
    controller->Show(Id::MainPalette);
    vhost::ClearRecorded(vhost::channel::Debug);
    // The thrown int is caught inside the handler, which returns APIERR_GENERAL and writes exactly
    // one debug line.
    EXPECT_EQ(ProjectEventHandler(APINotify_ChangeWindow, 0), APIERR_GENERAL);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              std::vector<std::string>{"ProjectEventHandler failed: unknown exception\n"});
}

TEST_F(PaletteControllerTest, IdentifiersWithoutAFactoryShowNothing) {
    // Id::Unused has no factory, so every call is a no-op and nothing is made or logged.
    controller->Show(Id::Unused);
    controller->Close(Id::Unused);
    controller->Reload(Id::Unused, nullptr);
    controller->DeleteCookies(Id::Unused);
    EXPECT_EQ(controller->GetOpenWindow(Id::Unused), nullptr);
    EXPECT_TRUE(log->empty());
}

TEST_F(PaletteControllerTest, ReleaseAllDropsTheOpenWindowsAndKeepsTheRegistrations) {
    Register(Id::MainPalette, true, "index.html");
    Register(Id::Viewpoints, true, "viewpoint.html");
    controller->Show(Id::MainPalette);
    controller->Show(Id::Viewpoints);
    TakeLog();

    // ReleaseAll destroys the windows, in the order 1 then 4, but keeps the factories, titles,
    // addresses and sizes.
    PaletteController::ReleaseAll();
    EXPECT_EQ(TakeLog(), (Log{"1: destroyed", "4: destroyed"}));
    EXPECT_EQ(controller->GetOpenWindow(Id::MainPalette), nullptr);

    controller->Show(Id::MainPalette);  // made anew, with its page
    EXPECT_EQ(TakeLog(), (Log{"1: init index.html 300x200 Window 1", "1: show"}));
}

TEST(PaletteControllerLifetime, ReleaseAllBeforeAnyManagerCreatesNone) {
    // With the singleton cleared, ReleaseAll must not create a controller or install a window
    // manager.
    PaletteController::ResetForTesting();
    PaletteController::ReleaseAll();
    EXPECT_EQ(PaletteController::PeekInstance(), nullptr);
    EXPECT_EQ(mirlec::controllers::IWindowManager::Installed(), nullptr);
}

TEST_F(PaletteControllerTest, TheManagerIsThePageBridgesWindowManager) {
    // The controller is also the window manager that IWindowManager reports as installed.
    EXPECT_EQ(mirlec::controllers::IWindowManager::Installed(), controller);
}

}  // namespace
}  // namespace vessik::windowtest
