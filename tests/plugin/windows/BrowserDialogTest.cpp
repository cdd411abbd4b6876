// The browser dialog: a host modal dialog holding the browser control, made anew by the window
// manager for every show of windows 2, 3, 6, 7, 8 and 9.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/APIGuid.hpp"
#include "Handlers/CreateIssueDialogs.hpp"
#include "Host/detail/Model.hpp"
#include "Ui/BrowserDialog.hpp"
#include "Ui/BrowserPalette.hpp"
#include "WindowTestSupport.hpp"

namespace vessik::windowtest {
namespace {

using mirlec::ui::BrowserDialog;

// One dialog window under test, with the page it loads and its client size in pixels.
struct DialogCase {
    Id id;
    const char* title;
    const char* page;
    short width;
    short height;
};

// Show runs each dialog's modal loop and returns only after the loop ends. The checks are
// therefore made in the WhenModalOpens callback, and the close is posted to the loop from inside
// it.
TEST_F(WindowTest, EachDialogOpensWithItsPageTitleAndSizeAndIsDroppedWhenClosed) {
    const DialogCase cases[] = {
        {Id::CreateIssue, "Create Issue", "createIssue.html", 515, 630},
        {Id::EditIssue, "Edit Issue", "editIssue.html", 1000, 630},
        {Id::EditMultipleIssues, "Edit Multiple Issues", "multiEditIssue.html", 535, 430},
        {Id::Export, "Export", "exportWindow.html", 500, 900},
        {Id::CreateIssueFromViews, "Create from views", "createIssueView.html", 515, 590},
        {Id::ExportOverview, "Export Overview", "exportStatus.html", 500, 500},
    };
    const auto windows = Windows();
    for (const DialogCase& c : cases) {
        bool ran = false;
        WhenModalOpens([&](DG::ModalDialog& dialog) {
            ran = true;
            const auto open = windows->GetOpenWindow(c.id);
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(open->IsVisible());
            EXPECT_EQ(dialog.GetTitle().ToUtf8(), c.title);
            // All six windows are made from the same dialog resource id. Only the title, page and
            // size differ.
            EXPECT_EQ(dialog.GetResourceId(), 32602);
            EXPECT_EQ(dialog.GetClientWidth(), c.width);
            EXPECT_EQ(dialog.GetClientHeight(), c.height);
            EXPECT_EQ(dialog.GetMinClientWidth(), c.width);
            EXPECT_EQ(dialog.GetMinClientHeight(), c.height);
            const DG::BrowserBase* browser = vhost::ui::BrowserOf(dialog);
            ASSERT_NE(browser, nullptr);
            // The browser is 4 pixels smaller than the client area in each direction. For Edit
            // Issue, 1000 by 630 gives 996 by 626.
            EXPECT_EQ(browser->GetWidth(), c.width - 4);
            EXPECT_EQ(browser->GetHeight(), c.height - 4);
            EXPECT_EQ(browser->GetURL().ToUtf8(), PageAddress(c.page));
            // The page gets exactly one script object, ACAPI, through which all its calls go.
            EXPECT_EQ(browser->GetRecord().jsObjects, std::vector<GS::UniString>{"ACAPI"});
            // Closing from a task of the loop, as a page callback would.
            Loop().Post([&windows, id = c.id] { windows->Close(id); });
        });
        windows->Show(c.id);

        EXPECT_TRUE(ran) << c.title;
        EXPECT_EQ(windows->GetOpenWindow(c.id), nullptr) << c.title;
        const auto record = vhost::ui::LastWindowRecord(c.title);
        ASSERT_NE(record, nullptr) << c.title;
        EXPECT_FALSE(record->alive) << c.title;
        EXPECT_FALSE(record->stalled) << c.title;
        // Closing through the window manager ends the modal loop with Accept. The user's close box
        // gives Cancel instead.
        EXPECT_EQ(record->modalResult, DG::ModalDialog::Accept) << c.title;
    }
}

// While the dialog is open, Viewpoints is hidden but stays open, and the main palette stays
// visible.
TEST_F(WindowTest, ADialogHidesTheOtherPaletteAndLeavesTheMainPaletteVisible) {
    const auto windows = Windows();
    windows->Show(Id::MainPalette);
    windows->Show(Id::Viewpoints);
    WhenModalOpens([&](DG::ModalDialog&) {
        EXPECT_TRUE(windows->GetOpenWindow(Id::MainPalette)->IsVisible());
        EXPECT_FALSE(windows->GetOpenWindow(Id::Viewpoints)->IsVisible());
        Loop().Post([&windows] { windows->Close(Id::CreateIssue); });
    });
    windows->Show(Id::CreateIssue);
    EXPECT_EQ(windows->GetOpenWindow(Id::CreateIssue), nullptr);
    EXPECT_NE(windows->GetOpenWindow(Id::Viewpoints), nullptr);  // hidden, still open
}

// Show blocks in the modal loop. The posted task runs inside it, sees the dialog visible, and Hide
// ends the loop so Show can return.
TEST_F(WindowTest, TheDialogRunsOnlyInsideItsModalLoop) {
    BrowserDialog dialog(resources, mirlec::resources::BrowserDialog);
    dialog.InitBrowserControl(PageAddress("editIssue.html"), 1000, 630, "Edit Issue");
    // A dialog built directly starts with keep false.
    EXPECT_FALSE(dialog.keep);
    EXPECT_FALSE(dialog.IsVisible());
    bool visibleInside = false;
    Loop().Post([&] {
        visibleInside = dialog.IsVisible();
        EXPECT_TRUE(dialog.Hide());
    });
    EXPECT_TRUE(dialog.Show());
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(dialog.IsVisible());
}

// Hide before Show is remembered. The loop ends as soon as it opens, instead of stalling, with
// Accept.
TEST_F(WindowTest, HideBeforeShowEndsTheLoopAsSoonAsItOpens) {
    BrowserDialog dialog(resources, mirlec::resources::BrowserDialog);
    dialog.InitBrowserControl(PageAddress("export.html"), 500, 900, "Export");
    EXPECT_TRUE(dialog.Hide());
    EXPECT_TRUE(dialog.Show());
    EXPECT_FALSE(dialog.GetRecord().stalled);
    EXPECT_EQ(dialog.GetRecord().modalResult, DG::ModalDialog::Accept);
}

TEST_F(WindowTest, TheDialogGrowsItsBrowserAndCannotShrinkBelowItsSize) {
    const auto windows = Windows();
    WhenModalOpens([&](DG::ModalDialog& dialog) {
        const DG::BrowserBase* browser = vhost::ui::BrowserOf(dialog);
        // Growing Edit Issue by 30 and 10 makes the client 1030 by 640, so the browser becomes
        // 1026 by 636. Shrinking by 100 then stops at the 1000 by 630 minimum.
        EXPECT_TRUE(dialog.UserResize(30, 10));
        EXPECT_EQ(browser->GetWidth(), 1026);
        EXPECT_EQ(browser->GetHeight(), 636);
        EXPECT_TRUE(dialog.UserResize(-100, -100));
        EXPECT_EQ(dialog.GetClientWidth(), 1000);
        EXPECT_EQ(dialog.GetClientHeight(), 630);
        EXPECT_EQ(browser->GetWidth(), 996);
        EXPECT_EQ(browser->GetHeight(), 626);
        Loop().Post([&windows] { windows->Close(Id::EditIssue); });
    });
    windows->Show(Id::EditIssue);
}

TEST_F(WindowTest, TheUsersCloseControlEndsTheDialog) {
    const auto windows = Windows();
    WhenModalOpens([&](DG::ModalDialog& dialog) {
        // Posted to the loop so the close arrives the way a user's click would, after the dialog
        // is running.
        Loop().Post([&dialog] { EXPECT_TRUE(dialog.UserClose()); });
    });
    windows->Show(Id::ExportOverview);
    EXPECT_EQ(windows->GetOpenWindow(Id::ExportOverview), nullptr);
    EXPECT_EQ(vhost::ui::LastWindowRecord("Export Overview")->modalResult, DG::ModalDialog::Cancel);
}

TEST_F(WindowTest, ClosingAnyDialogForgetsTheTemporarySphere) {
    const auto state = mirlec::services::AppState::GetInstance();
    const auto windows = Windows();
    for (Id id : {Id::CreateIssue, Id::ExportOverview}) {
        // A fresh sphere id for each dialog. Closing either one must clear it, whatever the dialog
        // is for.
        state->TemporarySphere = GSGuid2APIGuid(GS::Guid::Generate());
        WhenModalOpens([&](DG::ModalDialog&) {
            EXPECT_TRUE(state->TemporarySphere.has_value());
            Loop().Post([&windows, id] { windows->Close(id); });
        });
        windows->Show(id);
        EXPECT_FALSE(state->TemporarySphere.has_value()) << static_cast<int>(id);
    }
}

TEST_F(WindowTest, PageCallsRunInsideTheModalLoopAndMayCloseTheirDialog) {
    const auto windows = Windows();
    std::vector<std::string> answers;
    WhenModalOpens([&](DG::ModalDialog& dialog) {
        DG::BrowserBase* browser = vhost::ui::BrowserOf(dialog);
        // Collects each call's answer in the order the page calls complete.
        const auto record = [&answers](GS::Ref<JS::Base> answer) {
            answers.push_back(JS::Describe(answer));
        };
        // The title change runs before the cancel, so the window record is found under the new
        // title, "Publish". The cancel call still ends the loop with Accept.
        browser->PostCall("ACAPI.setWindowTitle", GS::Ref<JS::Base>(new JS::Value("Publish")),
                          record);
        browser->PostCall("ACAPI.exp_CancelDialog", {}, record);
    });
    windows->Show(Id::Export);

    EXPECT_EQ(answers, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(vhost::ui::LastWindowRecord("Publish")->modalResult, DG::ModalDialog::Accept);
    EXPECT_EQ(windows->GetOpenWindow(Id::Export), nullptr);
}

// The create dialog of a picked location, ended without confirmation: by the page's cancel or by
// the user's close box. Either way the temporary sphere leaves the model in exactly one
// "removing temp sphere" command.
TEST_F(WindowTest, ACreateDialogEndedWithoutConfirmingRemovesItsTemporarySphere) {
    const auto state = mirlec::services::AppState::GetInstance();
    state->ActiveHub.emplace();
    state->ActiveHub->Id.Set("hub-north");
    state->ActiveProject.emplace();
    state->ActiveProject->Id.Set(101);
    const auto windows = Windows();
    vhost::Model& model = TheHost().GetModel();

    // Each ending is run in turn against the same model, so counts are taken afresh on each pass.
    for (const bool closeBox : {true, false}) {
        const USize elements = model.GetElementCount();
        const std::size_t commands = model.Undo().Commands().size();
        // The queued point is what the location pick receives, so CreateIssueFromLocation places
        // its temporary sphere there.
        model.GetPointInput().Queue({2.0, 3.0, 0.5});
        GS::Guid sphere;
        WhenModalOpens([&](DG::ModalDialog& dialog) {
            ASSERT_TRUE(state->TemporarySphere.has_value());
            sphere = APIGuid2GSGuid(*state->TemporarySphere);
            EXPECT_NE(model.FindElement(sphere), nullptr);
            if (closeBox) {
                Loop().Post([&dialog] { EXPECT_TRUE(dialog.UserClose()); });
            } else {
                vhost::ui::BrowserOf(dialog)->PostCall("ACAPI.cancelCreateIssueDialog", {},
                                                       [](GS::Ref<JS::Base>) {});
            }
        });
        ASSERT_TRUE(mirlec::services::WebIncommingInteractions::CreateIssueFromLocation());
        // Work posted once the dialog has ended runs only here, so the checks below wait for it.
        Loop().RunUntilIdle();

        EXPECT_EQ(vhost::ui::LastWindowRecord("Create Issue")->alive, false) << closeBox;
        EXPECT_FALSE(state->TemporarySphere.has_value()) << closeBox;
        EXPECT_EQ(model.FindElement(sphere), nullptr) << closeBox;
        EXPECT_EQ(model.GetElementCount(), elements) << closeBox;
        const auto& log = model.Undo().Commands();
        // Exactly two undo commands are added, the creation and then one removal. The element
        // count ending where it started shows the sphere left the model.
        ASSERT_EQ(log.size(), commands + 2) << closeBox;
        EXPECT_EQ(log[commands].name, "creating clashpinpoint") << closeBox;
        EXPECT_EQ(log[commands + 1].name, "removing temp sphere") << closeBox;
    }
}

}  // namespace
}  // namespace vessik::windowtest
