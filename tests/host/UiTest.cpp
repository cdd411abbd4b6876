/*
 * Exercises the host's DG UI layer (palettes, modal and modeless dialogs, browser controls,
 * buttons, the main frame and hot keys) against a resource module that the fixture registers
 * before each test. Each window is built from that module's dialog resources. Every action on a
 * window or browser is appended to a record that the tests read back. Page loads, posted page
 * calls and modal dialogs only make progress through the event loop from Loop(), so tests check
 * state both before and after running it. vhost::ui finds live windows by GUID, id or title, keeps
 * records of destroyed ones, and forgets those records on Reset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "DG/Browser.hpp"
#include "DG/HotKeys.hpp"
#include "DG/Item.hpp"
#include "DG/MainFrame.hpp"
#include "DG/ModalDialog.hpp"
#include "DG/ModelessDialog.hpp"
#include "DG/Palette.hpp"
#include "DG/detail/HostUi.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostLog.hpp"
#include "JS/Array.hpp"
#include "JS/Function.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using JsRef = GS::Ref<JS::Base>;

// Resource ids for the three dialogs that SetUp registers; the missing-resource test uses 999
// precisely because it is not among them.
constexpr GSResID PaletteResource = 32601;
constexpr GSResID DialogResource = 32602;
constexpr GSResID ButtonResource = 32603;
// Fixed GUID so FindPalette can find the palette by identity; a freshly generated GUID must find
// nothing.
const GS::Guid PaletteGuid("4E70AC60-012A-45FF-A44B-C47623A43208");

// Heap-allocates a copy of the value and hands it to the base-class Ref that page-call functions
// take and return.
JsRef Val(const JS::Value& value) {
    return JsRef(new JS::Value(value));
}

// Builds a named JS object with one JS::Function per pair, moving each callable in; an empty list
// gives an object with no functions, which is enough when a test only checks registration.
GS::Ref<JS::Object> MakeObject(
    const char* name, std::vector<std::pair<const char*, JS::Function::Callable>> functions) {
    GS::Ref<JS::Object> object(new JS::Object(name));
    for (auto& [fname, callable] : functions) {
        object->AddItem(GS::Ref<JS::Function>(new JS::Function(fname, std::move(callable))));
    }
    return object;
}

// A palette shaped like the add-on's: one browser control that follows the palette's size.
class TestPalette : public DG::Palette, public DG::PanelObserver {
public:
    // The browser is item 1 of PaletteResource, so it takes its frame from that resource.
    // Attach(*this) subscribes the palette to its own panel events; without it the close and
    // resize overrides below would never run.
    TestPalette(GSResModule module, const GS::Guid& guid)
        : DG::Palette(module, PaletteResource, module, guid), browser(*this, 1) {
        Attach(*this);
    }

    // The answer to a close request; tests set acceptClose to false to see the refusal path.
    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
        *accepted = acceptClose;
    }
    // Notes each change as it is reported, so a test can check that only real size changes reach
    // observers.
    void PanelResizing(const DG::PanelResizeEvent& ev) override {
        resizing.emplace_back(ev.GetHorizontalChange(), ev.GetVerticalChange());
    }
    // The Begin/End pair must stay balanced, because the resize test checks IsMovingResizingItems
    // afterwards. The browser grows by the same delta as the client, which keeps its 4-pixel
    // margin: a 450x420 client gives a 446x416 browser.
    void PanelResized(const DG::PanelResizeEvent& ev) override {
        BeginMoveResizeItems();
        browser.Resize(ev.GetHorizontalChange(), ev.GetVerticalChange());
        EndMoveResizeItems();
    }

    DG::Browser browser;
    bool acceptClose = true;
    std::vector<std::pair<short, short>> resizing;
};

// A modal dialog shaped like the add-on's, noting what its observers hear.
class TestDialog : public DG::ModalDialog, public DG::PanelObserver {
public:
    // notes is not owned and must outlive the dialog; both observers write into it, which lets
    // tests compare the order of events.
    TestDialog(GSResModule module, std::vector<std::string>* notes)
        : DG::ModalDialog(module, DialogResource, module), browser(*this, 1), notes_(notes) {
        Attach(*this);
    }

    void PanelOpened(const DG::PanelOpenEvent& ev) override {
        // Checks that the event names this dialog as its source, not merely that some panel
        // opened.
        notes_->push_back(ev.GetSource() == this ? "opened" : "opened: wrong source");
    }
    void PanelClosed(const DG::PanelCloseEvent& ev) override {
        notes_->push_back(ev.IsAccepted() ? "closed accepted" : "closed cancelled");
    }

    DG::Browser browser;

private:
    std::vector<std::string>* notes_;
};

// Each test gets a fresh HostTest, whose Loop() drives the UI, and a resource module with the
// three dialogs.
class UiTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        // The base SetUp must run first, before the module is registered on top of the host it
        // prepares.
        HostTest::SetUp();
        RSModuleData data;
        data.name = "host-ui-test";
        // Each entry lists id, title, client width and height, then items as type, x, y, width,
        // height and name. In ButtonResource the button is the second item, and the button test
        // reaches it as item 2.
        data.dialogs = {
            {PaletteResource,
             "Quenlar Vessik",
             250,
             150,
             {{"browser", 1, 1, 248, 146, "Browser_0"}}},
            {DialogResource,
             "Quenlar Vessik",
             250,
             150,
             {{"browser", 2, 2, 246, 146, "Browser_1"}}},
            {ButtonResource,
             "Buttons",
             100,
             60,
             {{"browser", 0, 0, 10, 10, ""}, {"button", 10, 20, 80, 24, "OK"}}},
        };
        module_ = vhost::RegisterResourceModule(data);
    }

    // Stays InvalidResModule until SetUp registers the module.
    GSResModule module_ = InvalidResModule;
};

TEST_F(UiTest, PaletteTakesItsFrameFromTheResourceAndIsFoundByIdentity) {
    // The frame and title come from PaletteResource: a 250x150 client, with the browser at x 1 and
    // 248x146.
    TestPalette palette(module_, PaletteGuid);
    const DG::PanelRecord& r = palette.GetRecord();
    EXPECT_EQ(r.kind, DG::PanelKind::Palette);
    EXPECT_EQ(palette.GetTitle(), GS::UniString("Quenlar Vessik"));
    EXPECT_EQ(r.clientWidth, 250);
    EXPECT_EQ(r.clientHeight, 150);
    EXPECT_FALSE(palette.IsVisible());
    EXPECT_EQ(palette.browser.GetX(), 1);
    EXPECT_EQ(palette.browser.GetWidth(), 248);
    EXPECT_EQ(palette.browser.GetHeight(), 146);

    // Lookups by GUID, by dialog id and by browser title all return the same live object.
    EXPECT_EQ(vhost::ui::FindPalette(PaletteGuid), &palette);
    EXPECT_EQ(vhost::ui::FindPalette(GS::Guid::Generate()), nullptr);
    EXPECT_EQ(DG::GetDialogFromId(palette.GetId()), &palette);
    EXPECT_EQ(vhost::ui::FindBrowser("Quenlar Vessik"), &palette.browser);

    // 0x8000 does not fit a short and becomes -32768, which is exactly the value the event record
    // shows.
    palette.Show(static_cast<short>(0x8000));
    EXPECT_TRUE(palette.IsVisible());
    // Show on a palette that is already visible is still recorded as its own event.
    palette.Show(0);
    palette.Hide();
    EXPECT_FALSE(palette.IsVisible());
    // FindWindow matches the current title only, so the old title no longer finds the palette.
    palette.SetTitle("Viewpoints");
    EXPECT_EQ(vhost::ui::FindWindow("Viewpoints"), &palette);
    EXPECT_EQ(vhost::ui::FindWindow("Quenlar Vessik"), nullptr);
    EXPECT_THAT(r.events, ElementsAre("show -32768", "show 0", "hide", "title Viewpoints"));
}

TEST_F(UiTest, MissingDialogResourceIsRecordedAndLeavesAnEmptyFrame) {
    // Id 999 is not in the module, so both the dialog and its item end up sized 0, and one debug
    // line records the miss.
    DG::ModelessDialog dialog(module_, 999, module_);
    DG::Browser browser(dialog, 1);
    EXPECT_EQ(dialog.GetClientWidth(), 0);
    EXPECT_EQ(browser.GetWidth(), 0);
    EXPECT_THAT(vhost::Recorded(vhost::channel::Debug),
                ElementsAre(HasSubstr("missing dialog resource")));
}

TEST_F(UiTest, ClientSizeRespectsTheMinimumAndUserResizesReportTheRealChange) {
    TestPalette palette(module_, PaletteGuid);
    // The minimum is set first, so every later size change is clamped against it.
    palette.SetMinClientSize(400, 400);
    palette.SetClientSize(400, 400, DG::Dialog::TopLeft, false);
    palette.browser.SetSize(396, 396);
    // Only the width is clamped, from 300 up to 400; the height of 500 is above the minimum and
    // kept.
    palette.SetClientSize(300, 500, DG::Dialog::TopLeft,
                          false);  // below the minimum in one direction
    EXPECT_EQ(palette.GetClientWidth(), 400);
    EXPECT_EQ(palette.GetClientHeight(), 500);
    // Back to 400x400, which puts the palette exactly at the minimum before the steps begin.
    palette.SetClientSize(400, 400, DG::Dialog::TopLeft, false);

    // In step two, 450x420 less 100 each way would give 350x320, clamped to 400x400, so the real
    // change is -50 x -20. In step three the palette is already at the minimum, so nothing changes
    // and UserResize returns false.
    const struct {
        short dh, dv;
        bool changed;
        short width, height;  // client size after
        short browserWidth, browserHeight;
    } steps[] = {
        {50, 20, true, 450, 420, 446, 416},
        {-100, -100, true, 400, 400, 396, 396},  // stops at the minimum: -50 x -20
        {-10, -10, false, 400, 400, 396, 396},
        {0, 30, true, 400, 430, 396, 426},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.dh) + "," + std::to_string(s.dv));
        // UserResize reports whether the size actually changed; PanelResized then moves the
        // browser by the real delta.
        EXPECT_EQ(palette.UserResize(s.dh, s.dv), s.changed);
        EXPECT_EQ(palette.GetClientWidth(), s.width);
        EXPECT_EQ(palette.GetClientHeight(), s.height);
        EXPECT_EQ(palette.browser.GetWidth(), s.browserWidth);
        EXPECT_EQ(palette.browser.GetHeight(), s.browserHeight);
    }
    using Change = std::pair<short, short>;
    // Three entries, not four: the step that changed nothing is never reported as resizing.
    EXPECT_THAT(palette.resizing, ElementsAre(Change{50, 20}, Change{-50, -20}, Change{0, 30}));
    EXPECT_FALSE(palette.IsMovingResizingItems());
    // The browser's record tracks its current size, ending at 396x426 after the last step.
    EXPECT_EQ(palette.browser.GetRecord().width, 396);
    EXPECT_EQ(palette.browser.GetRecord().height, 426);
}

TEST_F(UiTest, UserCloseAsksObserversAndHidesAPalette) {
    TestPalette palette(module_, PaletteGuid);
    palette.Show(0);
    // A refused close leaves the palette visible and is logged as "close refused".
    palette.acceptClose = false;
    EXPECT_FALSE(palette.UserClose());
    EXPECT_TRUE(palette.IsVisible());
    palette.acceptClose = true;
    // An accepted close hides the palette; it does not destroy it.
    EXPECT_TRUE(palette.UserClose());
    EXPECT_FALSE(palette.IsVisible());
    EXPECT_EQ(vhost::ui::FindPalette(PaletteGuid), &palette);  // hidden, not gone
    EXPECT_THAT(palette.GetRecord().events,
                ElementsAre("show 0", "close request", "close refused", "close request", "hide"));
}

TEST_F(UiTest, BrowserRecordsWhatIsDoneToItAndCompletesPageLoadsFromTheLoop) {
    TestPalette palette(module_, PaletteGuid);
    DG::Browser& browser = palette.browser;
    std::vector<std::string> loaded;
    // The hook hears completed loads from any browser; loads from another browser would get the
    // "other " prefix.
    vhost::ui::OnPageLoad([&](DG::BrowserBase& b, const GS::UniString& url) {
        loaded.push_back((&b == &browser ? "" : "other ") + url.ToUtf8());
    });
    std::vector<std::string> changes;
    // The first change has an empty previous URL, since nothing had loaded before it.
    browser.SubscribeURLChange([&](const DG::BrowserBase&, const DG::BrowserURLChangeArg& arg) {
        changes.push_back(arg.previousUrl.ToUtf8() + " -> " + arg.url.ToUtf8());
        return true;
    });

    // The following five calls are recorded at once, in order, while the load only completes later
    // from the loop.
    browser.RegisterJSObject(MakeObject("ACAPI", {}));
    browser.LoadURL("https://pages.test/issues");
    browser.Reload();
    browser.ExecuteJS("ApplyFilter();");
    browser.DeleteAllCookies();

    const DG::BrowserRecord& r = browser.GetRecord();
    EXPECT_EQ(browser.GetURL(), GS::UniString("https://pages.test/issues"));
    EXPECT_EQ(r.reloads, 1);
    EXPECT_EQ(r.cookieDeletions, 1);
    EXPECT_THAT(r.jsObjects, ElementsAre(GS::UniString("ACAPI")));
    EXPECT_THAT(r.scripts, ElementsAre(GS::UniString("ApplyFilter();")));
    EXPECT_EQ(r.pageLoads, 0);  // not before the loop runs
    EXPECT_TRUE(loaded.empty());

    Loop().RunUntilIdle();  // the load and the reload before it ran complete once
    EXPECT_EQ(r.pageLoads, 1);
    EXPECT_THAT(loaded, ElementsAre("https://pages.test/issues"));

    browser.LoadURL("https://pages.test/issues");  // same address: no URL change
    browser.LoadURL("https://pages.test/other");
    Loop().RunUntilIdle();
    EXPECT_EQ(r.pageLoads, 2);
    EXPECT_THAT(loaded, ElementsAre("https://pages.test/issues", "https://pages.test/other"));
    // loads keeps every LoadURL call, the repeated address included, even though that repeat fired
    // no URL change.
    EXPECT_THAT(r.loads, ElementsAre("https://pages.test/issues", "https://pages.test/issues",
                                     "https://pages.test/other"));
    EXPECT_THAT(changes, ElementsAre(" -> https://pages.test/issues",
                                     "https://pages.test/issues -> https://pages.test/other"));
    // Events interleave the calls with the completion reported by the loop, in the order they
    // happened.
    EXPECT_THAT(r.events,
                ElementsAre("js object ACAPI", "load https://pages.test/issues", "reload",
                            "script ApplyFilter();", "cookies deleted",
                            "loaded https://pages.test/issues", "load https://pages.test/issues",
                            "load https://pages.test/other", "loaded https://pages.test/other"));
}

TEST_F(UiTest, RecordsOutliveTheirWindowAndPendingWorkIsDropped) {
    int hookRuns = 0;
    vhost::ui::OnPageLoad([&](DG::BrowserBase&, const GS::UniString&) { ++hookRuns; });
    int answers = 0;
    {
        TestPalette palette(module_, PaletteGuid);
        palette.SetTitle("Export Overview");
        palette.browser.RegisterJSObject(
            MakeObject("ACAPI", {{"f", [&](JsRef) { return JsRef(); }}}));
        palette.browser.LoadURL("https://pages.test/overview");
        palette.browser.PostCall("f", {}, [&](JsRef) { ++answers; });
    }
    // Running the loop after destruction must call neither the load hook nor the answer callback.
    Loop().RunUntilIdle();
    EXPECT_EQ(hookRuns, 0);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(vhost::ui::FindWindow("Export Overview"), nullptr);

    // Records are found by the title set inside the scope; the window itself is gone.
    const auto window = vhost::ui::LastWindowRecord("Export Overview");
    const auto page = vhost::ui::LastBrowserRecord("Export Overview");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(window->alive);
    EXPECT_FALSE(page->alive);
    EXPECT_EQ(page->url, GS::UniString("https://pages.test/overview"));
    // The browser record points at its window's record, and both remain readable after
    // destruction.
    EXPECT_EQ(page->panel, window);

    vhost::ui::Reset();  // records of windows that are gone are forgotten
    EXPECT_EQ(vhost::ui::LastWindowRecord("Export Overview"), nullptr);
    EXPECT_TRUE(vhost::ui::BrowserRecords().empty());
}

TEST_F(UiTest, PageCallsReachRegisteredFunctionsAndThrownErrorsAreRecorded) {
    TestPalette palette(module_, PaletteGuid);
    DG::Browser& browser = palette.browser;
    // The functions cover a plain value, an array cast, and both a GS exception and a std
    // exception.
    browser.RegisterJSObject(MakeObject(
        "ACAPI", {{"echo", [](JsRef arg) { return arg; }},
                  {"getVersionInfo", [](JsRef) { return Val(JS::Value("2.1.3")); }},
                  {"fails", [](JsRef) -> JsRef { throw GS::GeneralException("no service"); }},
                  {"ids", [](JsRef arg) -> JsRef { return GS::CheckedCast<JS::Array>(arg); }},
                  {"std", [](JsRef) -> JsRef { throw std::runtime_error("boom"); }}}));

    // When a call fails, its answer is "no value", and the exception text is kept in the call
    // record.
    const struct {
        const char* function;
        JsRef argument;
        const char* answer;     // JS::Describe of the answer
        const char* exception;  // null: no exception
    } cases[] = {
        {"echo", Val(JS::Value("{\"Page\":1}")), "\"{\\\"Page\\\":1}\"", nullptr},
        {"echo", JsRef(), "no value", nullptr},
        {"ACAPI.getVersionInfo", JsRef(), "\"2.1.3\"", nullptr},
        {"ids", JsRef(new JS::Array{JS::Value(3), JS::Value(5)}), "[3, 5]", nullptr},
        {"getIssues", JsRef(), "no value", "TypeError: getIssues is not a function"},
        {"Other.echo", JsRef(), "no value", "TypeError: Other.echo is not a function"},
        {"fails", JsRef(), "no value", "no service"},
        {"ids", Val(JS::Value(1)), "no value", "Bad cast."},
        {"std", JsRef(), "no value", "boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Call answers synchronously; describing an empty Ref gives "no value", both for answers
        // and for arguments.
        EXPECT_EQ(JS::Describe(browser.Call(c.function, c.argument)), c.answer);
        // Each Call appends exactly one call record, so back() is the record of this case.
        const DG::PageCallRecord& call = browser.GetRecord().calls.back();
        EXPECT_EQ(call.function, GS::UniString(c.function, CC_UTF8));
        EXPECT_EQ(call.argument, JS::Describe(c.argument));
        EXPECT_EQ(call.threw, c.exception != nullptr);
        EXPECT_EQ(call.exception, c.exception ? c.exception : "");
    }
    // A plain JS::Value can be passed as the argument too; this extra call makes the count nine
    // cases plus one.
    EXPECT_EQ(JS::Describe(browser.Call("echo", JS::Value(7))), "7");
    EXPECT_EQ(browser.GetRecord().calls.size(), std::size(cases) + 1);
}

TEST_F(UiTest, PostedPageCallsRunFromTheLoopAndScriptHooksRunAtOnce) {
    TestPalette palette(module_, PaletteGuid);
    DG::Browser& browser = palette.browser;
    browser.RegisterJSObject(MakeObject("ACAPI", {{"echo", [](JsRef arg) { return arg; }}}));

    std::vector<std::string> answers;
    // PostCall only queues the call; its answer callback runs when the loop does.
    browser.PostCall("echo", Val(JS::Value(5)),
                     [&](JsRef answer) { answers.push_back(JS::Describe(answer)); });
    EXPECT_TRUE(answers.empty());
    Loop().RunUntilIdle();
    EXPECT_THAT(answers, ElementsAre("5"));

    // A page that answers a script by calling back, as the main page does on "ApplyFilter();".
    std::vector<std::string> scripts;
    // OnScript hooks run inside ExecuteJS itself. The returned handle is what RemoveHook takes.
    const auto hook = vhost::ui::OnScript([&](DG::BrowserBase& b, const GS::UniString& script) {
        scripts.push_back(script.ToUtf8());
        // The hook answers by posting, so its answer only arrives after the next loop run.
        b.PostCall("echo", Val(JS::Value(script)),
                   [&](JsRef answer) { answers.push_back(JS::Describe(answer)); });
    });
    EXPECT_TRUE(browser.ExecuteJS("ApplyFilter({Page: 1});"));
    EXPECT_THAT(scripts, ElementsAre("ApplyFilter({Page: 1});"));
    Loop().RunUntilIdle();
    EXPECT_THAT(answers, ElementsAre("5", "\"ApplyFilter({Page: 1});\""));

    // Once the hook is removed, the script is still recorded (two in all) but no longer reaches
    // the hook.
    vhost::ui::RemoveHook(hook);
    browser.ExecuteJS("canCreateActions();");
    EXPECT_EQ(scripts.size(), 1u);
    EXPECT_EQ(browser.GetRecord().scripts.size(), 2u);
}

TEST_F(UiTest, ModalLoopRunsTasksAndPageCallsUntilTheCloseRequest) {
    std::vector<std::string> notes;
    TestDialog dialog(module_, &notes);
    dialog.browser.RegisterJSObject(
        MakeObject("ACAPI", {{"confirmCreateIssueDialog", [&](JsRef) {
                                  notes.push_back("confirm");
                                  dialog.PostCloseRequest(DG::ModalDialog::Accept);
                                  Loop().Post([&] { notes.push_back("posted after close"); });
                                  return Val(JS::Value(true));
                              }}}));
    dialog.browser.LoadURL("https://pages.test/create");
    // The page plays its part once loaded; a posted task runs inside the loop too.
    vhost::ui::OnPageLoad([&](DG::BrowserBase& b, const GS::UniString&) {
        notes.push_back("page loaded");
        b.PostCall("confirmCreateIssueDialog");
    });
    // This task is queued before Invoke and must run inside the modal loop, while this dialog is
    // the active modal.
    Loop().Post([&] {
        notes.push_back(dialog.IsModalRunning() && vhost::ui::ActiveModal() == &dialog
                            ? "task in loop"
                            : "task outside loop");
    });

    EXPECT_FALSE(dialog.IsModalRunning());
    // Invoke runs a nested loop until a close request arrives and returns true for Accept.
    EXPECT_TRUE(dialog.Invoke());
    // Order: the open event, then the loaded page and the queued task, then the page's confirm
    // call, then the close.
    EXPECT_THAT(notes,
                ElementsAre("opened", "page loaded", "task in loop", "confirm", "closed accepted"));
    EXPECT_FALSE(dialog.IsModalRunning());
    EXPECT_EQ(vhost::ui::ActiveModal(), nullptr);
    EXPECT_EQ(dialog.GetRecord().modalResult, DG::ModalDialog::Accept);
    // Once Invoke returns, the dialog is no longer modal, no modal is active, and the dialog is
    // hidden.
    EXPECT_FALSE(dialog.GetRecord().visible);

    Loop().RunUntilIdle();  // work posted after the close request waits for the outer loop
    EXPECT_EQ(notes.back(), "posted after close");
}

TEST_F(UiTest, CloseRequestsEndTheLoopWithTheirAnswer) {
    const struct {
        const char* name;
        std::function<void(TestDialog&)> beforeInvoke;
        std::function<void(TestDialog&)> inLoop;
        bool accepted;
    } cases[] = {
        {"requested before invoke",
         [](TestDialog& d) { d.PostCloseRequest(DG::ModalDialog::Accept); }, nullptr, true},
        {"user close control", nullptr, [](TestDialog& d) { d.UserClose(); }, false},
        {"first request wins", nullptr,
         [](TestDialog& d) {
             d.PostCloseRequest(DG::ModalDialog::Cancel);
             d.PostCloseRequest(DG::ModalDialog::Accept);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notes;
        TestDialog dialog(module_, &notes);
        if (c.beforeInvoke) c.beforeInvoke(dialog);
        // Posted, so the action runs inside the dialog's own modal loop, not before it.
        if (c.inLoop) Loop().Post([&] { c.inLoop(dialog); });
        EXPECT_EQ(dialog.Invoke(), c.accepted);
        EXPECT_THAT(notes,
                    ElementsAre("opened", c.accepted ? "closed accepted" : "closed cancelled"));
        // None of these endings is counted as a stall.
        EXPECT_FALSE(dialog.GetRecord().stalled);
    }
}

TEST_F(UiTest, NestedModalDialogsCloseInnermostFirst) {
    std::vector<std::string> notes;
    TestDialog outer(module_, &notes);
    TestDialog inner(module_, &notes);
    // This task runs in the outer modal loop. It queues the next task and then runs the inner
    // dialog, so the queued task runs inside the inner loop.
    Loop().Post([&] {
        // Inside the outer loop: open the inner one; inside it, ask both to close.
        Loop().Post([&] {
            notes.push_back(vhost::ui::ActiveModal() == &inner ? "inner active" : "?");
            // Both dialogs are asked to close while the inner one is active. The inner one ends
            // first with its own Cancel, and the outer one then ends with Accept.
            outer.PostCloseRequest(DG::ModalDialog::Accept);
            inner.PostCloseRequest(DG::ModalDialog::Cancel);
        });
        notes.push_back(inner.Invoke() ? "inner accepted" : "inner cancelled");
        // After the inner Invoke returns, the outer dialog is the active modal again.
        notes.push_back(vhost::ui::ActiveModal() == &outer ? "outer active" : "?");
    });
    EXPECT_TRUE(outer.Invoke());
    EXPECT_THAT(notes, ElementsAre("opened", "opened", "inner active", "closed cancelled",
                                   "inner cancelled", "outer active", "closed accepted"));
}

TEST_F(UiTest, StallGuardEndsALoopThatNeverGetsItsCloseRequest) {
    // Fifty milliseconds with no close request is counted as a stall.
    vhost::ui::SetModalStallTimeout(50ms);
    std::vector<std::string> notes;
    TestDialog dialog(module_, &notes);
    dialog.SetTitle("Create Issue");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(dialog.Invoke());
    // Scaled widens the 5-second bound for slow runs; the stall must end the loop well before it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, vhost::testing::Scaled(5s));
    EXPECT_TRUE(dialog.GetRecord().stalled);
    EXPECT_EQ(dialog.GetRecord().modalResult, DG::ModalDialog::Cancel);
    EXPECT_THAT(notes, ElementsAre("opened", "closed cancelled"));
    // The stall channel records the dialog's title, and the debug channel names it too.
    EXPECT_THAT(vhost::Recorded(vhost::ui::channel::Stall), ElementsAre("Create Issue"));
    EXPECT_THAT(vhost::Recorded(vhost::channel::Debug),
                ::testing::Contains(HasSubstr("stall: modal dialog \"Create Issue\"")));
    EXPECT_EQ(vhost::ui::ActiveModal(), nullptr);
}

TEST_F(UiTest, DialogDestroyedInsideItsOwnLoopEndsItSafely) {
    std::vector<std::string> notes;
    auto dialog = std::make_unique<TestDialog>(module_, &notes);
    // The raw pointer is kept because the unique_ptr is reset from inside the loop that Invoke is
    // running.
    TestDialog* raw = dialog.get();
    Loop().Post([&] { dialog.reset(); });
    // Destroying the dialog during its own modal loop ends the loop with false and leaves no
    // active modal.
    EXPECT_FALSE(raw->Invoke());
    EXPECT_EQ(vhost::ui::ActiveModal(), nullptr);
    // No windows remain alive, and the last window record is marked as not alive.
    EXPECT_TRUE(vhost::ui::LiveWindows().empty());
    EXPECT_FALSE(vhost::ui::WindowRecords().back()->alive);
}

TEST_F(UiTest, HostGateRefusesInjectedFailures) {
    std::vector<std::string> notes;
    TestDialog dialog(module_, &notes);
    // Each injected failure refuses only the next matching call: "a();" is refused and left
    // unrecorded, while "b();" goes through.
    vhost::InjectFailure("DG::BrowserBase::ExecuteJS", APIERR_GENERAL);
    vhost::InjectFailure("DG::ModalDialog::Invoke", APIERR_GENERAL);
    EXPECT_FALSE(dialog.browser.ExecuteJS("a();"));
    EXPECT_TRUE(dialog.browser.ExecuteJS("b();"));
    EXPECT_THAT(dialog.browser.GetRecord().scripts, ElementsAre(GS::UniString("b();")));
    // The refused Invoke returns false before the dialog opens, so its observers hear nothing.
    EXPECT_FALSE(dialog.Invoke());
    EXPECT_TRUE(notes.empty());  // never opened
}

TEST_F(UiTest, ButtonClicksReachAttachedObserversWhileTheyLive) {
    struct Clicks : DG::ButtonItemObserver {
        void ButtonClicked(const DG::ButtonClickEvent& ev) override {
            ids.push_back(ev.GetSource()->GetId());
        }
        std::vector<short> ids;
    };
    DG::ModelessDialog dialog(module_, ButtonResource, module_);
    DG::ButtonItem button(dialog, 2);
    // The width comes from the button's entry in ButtonResource.
    EXPECT_EQ(button.GetWidth(), 80);
    EXPECT_EQ(dialog.GetItem(2), &button);
    Clicks kept;
    // Two observers are attached; the inner one is destroyed at the closing brace after hearing
    // one click.
    button.Attach(kept);
    {
        Clicks gone;
        button.Attach(gone);
        button.UserClick();
        EXPECT_THAT(gone.ids, ElementsAre(2));
    }
    button.UserClick();  // the destroyed observer unlinked itself
    // The kept observer hears both clicks, each carrying item id 2.
    EXPECT_THAT(kept.ids, ElementsAre(2, 2));
}

TEST_F(UiTest, MainFrameAndHotKeysAreRecordedAndReset) {
    // The main frame starts at scale 1.0 with a 1920x1040 work area.
    DG::FrameWindow& frame = DG::GetApplication().GetMainFrame();
    EXPECT_EQ(frame.GetScaleFactor(), 1.0);
    EXPECT_EQ(frame.GetWorkAreaRect(true), DG::Rect(0, 0, 1920, 1040));
    frame.SetScaleFactor(2.0);
    frame.SetWorkAreaRect(DG::Rect(0, 25, 1440, 900));
    // Each call is counted, and also written to the frame channel.
    frame.BringToForeground();
    EXPECT_EQ(frame.GetScaleFactor(), 2.0);
    EXPECT_EQ(frame.GetWorkAreaRect(true).GetWidth(), 1440);
    EXPECT_EQ(frame.GetBringToForegroundCount(), 1u);
    EXPECT_THAT(vhost::Recorded(vhost::ui::channel::Frame), ElementsAre("bring to foreground"));

    // Each call is logged with its mask in hex, and only the latest call decides whether hot keys
    // are enabled.
    DGDisableHotKeys(0x8000);
    EXPECT_FALSE(vhost::ui::HotKeysEnabled());
    DGEnableHotKeys(0x8000);
    EXPECT_TRUE(vhost::ui::HotKeysEnabled());
    DGDisableHotKeys(0x8000);
    EXPECT_THAT(vhost::Recorded(vhost::ui::channel::HotKeys),
                ElementsAre("disable 0x8000", "enable 0x8000", "disable 0x8000"));

    // Reset restores the defaults: hot keys enabled, scale 1.0 and a foreground count of zero.
    vhost::ui::Reset();
    EXPECT_TRUE(vhost::ui::HotKeysEnabled());
    EXPECT_EQ(frame.GetScaleFactor(), 1.0);
    EXPECT_EQ(frame.GetBringToForegroundCount(), 0u);
}

}  // namespace
