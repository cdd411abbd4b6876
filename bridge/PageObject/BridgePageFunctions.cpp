/*
 * Lists the page functions the bridge serves with its own handlers. Each row pairs a number, the
 * name the page calls and a handler, and Row derives from the handler's signature how the argument
 * is read and the answer written. The rows sit in one constant array in increasing number order,
 * which PageFunctionTable's merge requires of every layer. Numbers left out here (60 to 64, 66,
 * 68, 69) are free for other layers composed with this one. BridgePageFunctions hands the array
 * out as a layer, and the table copies it at first use and on ResetForTesting.
 */
#include "PageObject/BridgePageFunctions.hpp"

#include "Handlers/AddOnInfo.hpp"
#include "Handlers/CreateIssueDialogs.hpp"
#include "Handlers/DialogClosers.hpp"
#include "Handlers/EditIssueDialogs.hpp"
#include "Handlers/Fetch.hpp"
#include "Handlers/ImageEditing.hpp"
#include "Handlers/IssueActions.hpp"
#include "Handlers/IssueItems.hpp"
#include "Handlers/IssueList.hpp"
#include "Handlers/Markers.hpp"
#include "Handlers/PageServices.hpp"
#include "Handlers/Projects.hpp"
#include "Handlers/ViewpointWindow.hpp"
#include "Handlers/Viewpoints.hpp"

namespace mirlec::controllers {

namespace {

namespace Handlers = services::WebIncommingInteractions;

// The page calls these by name; the number is each function's place in the object. Publishing
// adds its own rows; the export windows' closers close windows and stay with the other closers.
constexpr PageFunctionRow Rows[] = {
    Row<&Handlers::GetVersionInfo>(1, "getVersionInfo"),
    Row<&Handlers::GetSpherePlaced>(2, "getSpherePlaced"),
    Row<&Handlers::SetWindowTitle>(3, "setWindowTitle"),
    Row<&Handlers::GetLocalDateFormat>(4, "getLocalDateFormat"),
    Row<&Handlers::GetAuthInfos>(5, "getAuthInfos"),
    Row<&Handlers::GetArchicadVersion>(6, "getArchicadVersion"),
    // An answer of "{}" would read as an answer: what cannot be read fails, as Fetch's refusals.
    Row<&Handlers::Fetch, AnswerForm{}, ArgumentForm{.unreadableFails = true}>(7, "fetch"),
    Row<&Handlers::GetHubs>(8, "getHubs"),
    Row<&Handlers::GetProjects>(9, "getProjects"),
    Row<&Handlers::GetProjectModelFolders>(10, "getProjectModelFolders"),
    Row<&Handlers::MoveModelToFolder>(11, "moveModelToFolder"),
    Row<&Handlers::GetProject>(12, "getProject"),
    Row<&Handlers::SetActiveProject>(13, "setActiveProject"),
    Row<&Handlers::GetIssues>(14, "getIssues"),
    Row<&Handlers::GetUserInfo>(15, "getUserInfo"),
    Row<&Handlers::GetClippingAreaOnlyState>(16, "getClippingAreaOnlyState"),
    Row<&Handlers::ToggleClippingAreaOnlyState>(17, "toggleClippingAreaOnlyState"),
    Row<&Handlers::IssueQuickUpdate>(18, "issueQuickUpdate"),
    Row<&Handlers::GetUiActions>(19, "getUiActions"),
    Row<&Handlers::GetIssueActions>(20, "getIssueActions"),
    Row<&Handlers::GetViewpointActions>(21, "getViewpointActions"),
    Row<&Handlers::CreateIssue>(22, "createIssue"),
    Row<&Handlers::CreateIssueFromLocation>(23, "createIssueFromLocation"),
    Row<&Handlers::CreateIssueFromViews>(24, "createIssueFromViews"),
    Row<&Handlers::EditIssue>(25, "editIssue"),
    Row<&Handlers::OpenViewpoints>(26, "openViewpoints"),
    Row<&Handlers::EditIssues>(27, "editIssues"),
    Row<&Handlers::OpenViewpoint>(28, "openViewpoint"),
    Row<&Handlers::TogglePinpoints>(29, "togglePinpoints"),
    Row<&Handlers::RestoreViewstate>(30, "restoreViewstate"),
    Row<&Handlers::OpenIssueOnWeb>(31, "openIssueOnWeb"),
    Row<&Handlers::Isolate>(32, "isolate"),
    Row<&Handlers::ArchiveIssue>(33, "archiveIssue"),
    Row<&Handlers::AddViewpointFromLocation>(34, "addViewpointFromLocation"),
    Row<&Handlers::AddViewpointFromView>(35, "addViewpointFromView"),
    Row<&Handlers::UpdateViewpoint>(36, "updateViewpoint"),
    Row<&Handlers::ShowAllClashPinPoints>(37, "showAllClashPinPoints"),
    Row<&Handlers::HideAllClashPinPoints>(38, "hideAllClashPinPoints"),
    Row<&Handlers::CancelCreateIssueDialog>(39, "cancelCreateIssueDialog"),
    Row<&Handlers::ExtractViewpoint, AnswerForm{.noValueWhenAbsent = true}>(40, "extractViewpoint"),
    Row<&Handlers::GetActiveProject>(41, "getActiveProject"),
    Row<&Handlers::ConfirmCreateIssueDialog>(42, "confirmCreateIssueDialog"),
    // A picture replaced with nothing would be lost: a non-text is refused, not read as "".
    Row<&Handlers::SetIssueImage, AnswerForm{}, ArgumentForm{.textOnly = true}>(43,
                                                                                "setIssueImage"),
    Row<&Handlers::EditDialogGetActiveIssue,
        AnswerForm{.noValueWhenAbsent = true, .unsetAsNull = true}>(44, "editDialogGetActiveIssue"),
    Row<&Handlers::EditDialogShowViewpoint>(45, "editDialogShowViewpoint"),
    Row<&Handlers::EditDialogModifyViewpointImage>(46, "editDialogModifyViewpointImage"),
    Row<&Handlers::EditDialogPublish>(47, "editDialogPublish"),
    Row<&Handlers::EditDialogCancel>(48, "editDialogCancel"),
    Row<&Handlers::ViewpointDialogCancel>(49, "viewpointDialogCancel"),
    Row<&Handlers::GetIssueComments>(50, "getIssueComments"),
    Row<&Handlers::GetViewpointComments>(51, "getViewpointComments"),
    Row<&Handlers::GetIssueAttachments>(52, "getIssueAttachments"),
    Row<&Handlers::GetHistory>(53, "getHistory"),
    Row<&Handlers::CreateIssueComment>(54, "createIssueComment"),
    Row<&Handlers::CreateViewpointComment>(55, "createViewpointComment"),
    Row<&Handlers::CreateAttachment>(56, "createAttachment"),
    Row<&Handlers::DeleteIssueComment>(57, "deleteIssueComment"),
    Row<&Handlers::DeleteViewpointComment>(58, "deleteViewpointComment"),
    Row<&Handlers::DeleteIssueAttachment>(59, "deleteIssueAttachment"),
    Row<&Handlers::ExpCancelDialog>(65, "exp_CancelDialog"),
    Row<&Handlers::ExpTestBool>(67, "exp_testBool"),
    Row<&Handlers::ExpCloseExportStatus>(70, "exp_CloseExportStatus"),
    Row<&Handlers::GetAvailableViews>(71, "crt_views_GetAvailableViews"),
    Row<&Handlers::CrtViewsCancelDialog>(72, "crt_views_cancelDialog"),
    Row<&Handlers::CreateIssuesFromViews>(73, "crt_views_Publish"),
    Row<&Handlers::Logout>(74, "logout"),
};

}  // namespace

// For fetch, unreadableFails leaves the row's refused pointer null, so an unreadable argument is
// rethrown in PageFunctionRow::Invoke as "fetch refused: <reason>". It is then reported to the
// user and answered with an empty value. For setIssueImage, textOnly makes a missing argument, or
// for example the number 5, raise UnreadableArgument instead of becoming "". The handler never
// runs, the page gets the function's failure answer and the reason goes to the debug output.
PageFunctionTable::Layer BridgePageFunctions() {
    // The array has static storage, so the span returned stays valid for the whole run and covers
    // all of its rows. Only extractViewpoint and editDialogGetActiveIssue change the answer form.
    // They give no value rather than empty text when an optional result is absent, and
    // editDialogGetActiveIssue also writes unset record members as null rather than leaving them
    // out.
    return Rows;
}

}  // namespace mirlec::controllers
