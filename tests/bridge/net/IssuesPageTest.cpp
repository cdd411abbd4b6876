// The issue list, the issue and viewpoint actions, the cached issue and the changes the issue
// pages make, through the page object against the stand-in cloud.

#include "ACAPI/Element.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "PageCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::RouteMatch;

// The list address of project 101 in hub-north; every getIssues case expects its one request to go
// to exactly this path, and IssueReads appends "/<id>" to it to count reads of a single issue.
const char* const IssuePath = "/v3/hubs/hub-north/projects/101/Issues";

// Collects the integer "Id" of each element of an answer's "Issues" array, in order, so a whole
// page can be compared with an expected list in one check; it assumes an array of objects that
// each have an integer Id.
std::vector<int> IssueIds(const rapidjson::Value& issues) {
    std::vector<int> ids;
    for (const auto& issue : issues.GetArray()) ids.push_back(issue["Id"].GetInt());
    return ids;
}

// Every test here starts with hub-north and project 101 active and an empty request log, so Sent()
// and IssueReads count only the requests the test itself causes.
class IssuesPageTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        // Asserted rather than expected: all the tests below depend on an active project, and
        // going on without one would only produce misleading failures.
        ASSERT_EQ(Choose("hub-north", 101), "true");
        // Choosing the project sends requests of its own; clearing them keeps later request counts
        // exact.
        cloud->ClearRequests();
    }

    // Builds {"IssueId":n}, adding ",\"ViewPointId\":m" only when m is not 0, so a ViewPointId of
    // 0 can never be sent through it. For example, Actions("getIssueActions", 1001, 3001) sends
    // {"IssueId":1001,"ViewPointId":3001}. It returns the raw answer text so tests can compare the
    // exact JSON, including the order of its members.
    std::string Actions(const char* function, Int32 issue, Int32 viewpoint = 0) {
        std::string request = R"({"IssueId":)" + std::to_string(issue);
        if (viewpoint != 0) request += R"(,"ViewPointId":)" + std::to_string(viewpoint);
        request += "}";
        return AnswerText(function, Text(request.c_str()));
    }

    // getUiActions and the action functions read the kind of the front window from the host model,
    // so tests switch it here before asking.
    static void SetFrontWindow(API_WindowTypeID kind) {
        vhost::Host::Current()->GetModel().SetFrontWindow(kind);
    }

    // Counts the GET requests whose path is exactly this issue's address. The log is not cleared
    // in between, so within one test the count only grows, and the caching test compares it after
    // each step. The predicate captures path by reference, which works because RequestsMatching
    // runs it before the function returns.
    std::size_t IssueReads(Int32 issue) const {
        const std::string path = std::string(IssuePath) + "/" + std::to_string(issue);
        RouteMatch exact;
        exact.predicate = [&](const cloud::LoggedRequest& r) {
            return r.method == "GET" && r.path == path;
        };
        return cloud->RequestsMatching(exact).size();
    }
};

// One row: the query text, the page size put into the state, the startRecord the request must
// carry, the expected issue ids and the expected CurrentPage.
struct PageCase {
    const char* query;
    Int32 pageSize;
    std::string startRecord;
    std::vector<int> issues;
    int currentPage;
};

TEST_F(IssuesPageTest, GetIssuesAnswersOnePageWithTheTotalsOfTheQuery) {
    // The project has four issues, 1001 to 1004. startRecord counts from 1: page 2 with a page
    // size of 3 starts at (2-1)*3+1 = 4, which is issue 1004 alone. A page of 0, a negative page
    // or no Page member at all gives page 1.
    const PageCase cases[] = {
        {R"({"Page":1})", 25, "1", {1001, 1002, 1003, 1004}, 1},
        {R"({"Page":2})", 3, "4", {1004}, 2},
        {R"({"Page":0})", 3, "1", {1001, 1002, 1003}, 1},
        {R"({"Page":-4})", 3, "1", {1001, 1002, 1003}, 1},
        {R"({})", 3, "1", {1001, 1002, 1003}, 1},
        // The query's own hub and project are not used.
        {R"({"Hub":"hub-south","ProjectId":201,"Page":1})", 25, "1", {1001, 1002, 1003, 1004}, 1},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.query);
        // The page size comes from the state's IssuesPerPage, not from the query.
        State()->IssuesPerPage = c.pageSize;
        // Cleared for each case so Sent() holds only the one list request of this case.
        cloud->ClearRequests();
        const rapidjson::Document answer = Json("getIssues", Text(c.query));
        ASSERT_TRUE(answer.IsObject());
        EXPECT_EQ(IssueIds(answer["Issues"]), c.issues);
        EXPECT_EQ(answer["CurrentPage"].GetInt(), c.currentPage);
        EXPECT_EQ(answer["RequestedPageSize"].GetInt(), c.pageSize);
        // TotalPageCount rounds up: a page size of 25 gives (4+24)/25 = 1, and a page size of 3
        // gives (4+2)/3 = 2.
        EXPECT_EQ(answer["TotalPageCount"].GetInt(), (4 + c.pageSize - 1) / c.pageSize);
        // ReturnedIssues is the total the query matches, not the count on this page: page 2 with a
        // page size of 3 shows one issue but still reports 4.
        EXPECT_EQ(answer["ReturnedIssues"].GetInt(), 4);
        const auto sent = Sent();
        // Exactly one request is made: the page comes from the single list call, with no read for
        // each issue.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, IssuePath);
        EXPECT_EQ(sent[0].QueryParam("startRecord"), c.startRecord);
        EXPECT_EQ(sent[0].QueryParam("returnCount"), std::to_string(c.pageSize));
    }
}

TEST_F(IssuesPageTest, GetIssuesPassesTheFiltersOn) {
    // The StatusId filter reaches the cloud, and only 1002 has status 2 there; the total of 1
    // shows that the totals follow the filtered query.
    const rapidjson::Document answer = Json("getIssues", Text(R"({"Page":1,"StatusId":2})"));
    ASSERT_TRUE(answer.IsObject());
    EXPECT_EQ(IssueIds(answer["Issues"]), (std::vector<int>{1002}));
    EXPECT_EQ(answer["ReturnedIssues"].GetInt(), 1);
}

TEST_F(IssuesPageTest, ListingIssuesLeavesTheIssuesWhoseMarkersTheUserRemovedWithout) {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    tracker->removedIssueIds.Push(1001);
    ASSERT_TRUE(Json("getIssues", Text(R"({"Page":1})")).IsObject());
    // Listing does not give the removed issue its markers back, so 1001 stays in the tracker's
    // removed set.
    EXPECT_EQ(tracker->removedIssueIds.AsStdVector(), (std::vector<Int32>{1001}));
    // With markers off the list leaves the tracker alone.
    tracker->globalCreateSphereState = false;
    // With the global marker switch off, the list still answers and still leaves the removed set
    // as it was.
    ASSERT_TRUE(Json("getIssues", Text(R"({"Page":1})")).IsObject());
    EXPECT_EQ(tracker->removedIssueIds.AsStdVector(), (std::vector<Int32>{1001}));
}

TEST_F(IssuesPageTest, UiActionsFollowTheFrontWindowAndTheMarkerSwitch) {
    struct Row {
        API_WindowTypeID window;
        bool create;
    };
    // Creating an issue, from the view or from a location, needs a floor plan or 3D front window,
    // while section and layout windows refuse it. The other three flags do not depend on the
    // window: with markers on, hiding is offered and showing is not.
    for (const Row row : {Row{APIWind_FloorPlanID, true}, Row{APIWind_3DModelID, true},
                          Row{APIWind_SectionID, false}, Row{APIWind_LayoutID, false}}) {
        SetFrontWindow(row.window);
        const rapidjson::Document actions = Json("getUiActions");
        ASSERT_TRUE(actions.IsObject());
        EXPECT_EQ(actions["CanCreateIssue"].GetBool(), row.create) << row.window;
        EXPECT_EQ(actions["CanCreateIssueFromLocation"].GetBool(), row.create) << row.window;
        EXPECT_TRUE(actions["CanCreateIssueFromViews"].GetBool());
        EXPECT_TRUE(actions["CanHideAllClashPinpoints"].GetBool());
        EXPECT_FALSE(actions["CanShowAllClashPinpoints"].GetBool());
    }
    SetFrontWindow(APIWind_FloorPlanID);
    // When the front window cannot be read, both creation flags are false and the rest stay as
    // before; comparing the exact text also pins the order of the members.
    vhost::InjectFailure("ACAPI_Window_GetCurrentWindow", APIERR_GENERAL);
    EXPECT_EQ(AnswerText("getUiActions"),
              R"({"CanCreateIssue":false,"CanCreateIssueFromLocation":false,)"
              R"("CanCreateIssueFromViews":true,"CanShowAllClashPinpoints":false,)"
              R"("CanHideAllClashPinpoints":true})");
    // Once every marker is hidden, the two marker flags swap.
    EXPECT_EQ(Call("hideAllClashPinPoints"), "true");
    const rapidjson::Document off = Json("getUiActions");
    EXPECT_TRUE(off["CanShowAllClashPinpoints"].GetBool());
    EXPECT_FALSE(off["CanHideAllClashPinpoints"].GetBool());
}

TEST_F(IssuesPageTest, IssueActionsDescribeTheIssueAndTheNamedViewpoint) {
    SetFrontWindow(APIWind_SectionID);
    // In a section window, issue 1001 with viewpoint 3001 allows every issue action except the two
    // that add from the location or from the current view. SpheresActive is false because the
    // tracker was reset in SetUp.
    EXPECT_EQ(
        Actions("getIssueActions", 1001, 3001),
        R"({"CanEditIssue":true,"CanToggleShowHidePinPoints":true,"CanRestoreViewState":true,)"
        R"("CanOpenOnWeb":true,"CanArchive":true,"CanAddFromLocation":false,)"
        R"("CanAddFromCurrentView":false,"CanIsolate":true,"SpheresActive":false})");
    // A 3D front window turns CanAddFromCurrentView on, as the nothingSelected answer shows.
    SetFrontWindow(APIWind_3DModelID);
    // A viewpoint that selects nothing can be neither restored nor isolated.
    const rapidjson::Document nothingSelected =
        Json("getIssueActions", Text(R"({"IssueId":1001,"ViewPointId":3002})"));
    EXPECT_FALSE(nothingSelected["CanRestoreViewState"].GetBool());
    EXPECT_FALSE(nothingSelected["CanIsolate"].GetBool());
    EXPECT_TRUE(nothingSelected["CanAddFromCurrentView"].GetBool());
    // No pinpoint on any viewpoint; a tracked sphere makes the markers active.
    mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.Add(3003, API_Guid{});
    // No ViewPointId is sent here, so there is no viewpoint state to restore.
    const rapidjson::Document noPinpoint = Json("getIssueActions", Text(R"({"IssueId":1002})"));
    EXPECT_FALSE(noPinpoint["CanToggleShowHidePinPoints"].GetBool());
    EXPECT_FALSE(noPinpoint["CanRestoreViewState"].GetBool());
    EXPECT_TRUE(noPinpoint["SpheresActive"].GetBool());
    // An issue the service does not have.
    EXPECT_EQ(Actions("getIssueActions", 9999, 3001), "{}");
}

// A request the page could not have meant is refused as nothing found: no request, no dialog.
TEST_F(IssuesPageTest, AnUnreadableActionsRequestIsAnsweredAsNothingFound) {
    for (const char* function : {"getIssueActions", "getViewpointActions"}) {
        // None of these arguments is the JSON text of an object: "1001" parses as a number, ""
        // parses as nothing, and a number is not text at all.
        for (const GS::Ref<JS::Base>& argument : {Text("1001"), Text(""), Number(1001)}) {
            SCOPED_TRACE(std::string(function) + " " + JS::Describe(argument));
            cloud->ClearRequests();
            vhost::ClearAllRecorded();
            // The answer is still the text {}, which Call shows in quotes, and no dialog report is
            // made.
            EXPECT_EQ(Call(function, argument), "\"{}\"");
            EXPECT_TRUE(Reports().empty());
            // The refusal only leaves one debug line that names the function.
            EXPECT_EQ(Debug(), std::vector<std::string>{
                                   std::string(function) +
                                   " refused: the argument is not the JSON text of a record\n"});
            // The request is refused before any network request is made.
            EXPECT_TRUE(Sent().empty());
        }
    }
}

TEST_F(IssuesPageTest, ViewpointActionsNeedAPerspectiveCameraToOpen) {
    SetFrontWindow(APIWind_3DModelID);
    // In a 3D window both viewpoint actions are allowed for 3001. For 3002 only opening is
    // refused, and the test's name ties that to its camera not being a perspective one.
    EXPECT_EQ(Actions("getViewpointActions", 1001, 3001),
              R"({"CanOpen":true,"CanUpdateViewpoint":true})");
    EXPECT_EQ(Actions("getViewpointActions", 1001, 3002),
              R"({"CanOpen":false,"CanUpdateViewpoint":true})");
    SetFrontWindow(APIWind_LayoutID);
    // In a layout window a viewpoint can still be opened but not updated.
    EXPECT_EQ(Actions("getViewpointActions", 1002, 3003),
              R"({"CanOpen":true,"CanUpdateViewpoint":false})");
    // Viewpoint 3003 belongs to issue 1002, so asking for it under 1001 gives an empty record; so
    // does leaving the viewpoint out, or naming an unknown issue.
    EXPECT_EQ(Actions("getViewpointActions", 1001, 3003), "{}");
    EXPECT_EQ(Actions("getViewpointActions", 1001), "{}");
    EXPECT_EQ(Actions("getViewpointActions", 9999, 3001), "{}");
}

TEST_F(IssuesPageTest, TheCachedIssueSavesRequestsUntilAChangeOrAnotherProject) {
    Actions("getIssueActions", 1001, 3001);
    Actions("getViewpointActions", 1001, 3001);
    Actions("getIssueActions", 1001);
    // Three calls about 1001 cost a single read: the cached issue serves both the viewpoint
    // actions and the repeated issue actions.
    EXPECT_EQ(IssueReads(1001), 1u);

    // Another issue replaces it.
    Actions("getIssueActions", 1002);
    // The cache holds one issue at a time, so reading 1002 pushed 1001 out and it has to be read
    // again.
    Actions("getIssueActions", 1001);
    EXPECT_EQ(IssueReads(1001), 2u);

    // A change made from a page drops it.
    EXPECT_EQ(Call("issueQuickUpdate", Text(R"({"IssueId":1003,"StatusId":2})")), "true");
    Actions("getIssueActions", 1001);
    EXPECT_EQ(IssueReads(1001), 3u);
    // Archiving 1004 drops the cache in the same way, so the count reaches 4.
    EXPECT_EQ(Call("archiveIssue", Number(1004)), "true");
    Actions("getIssueActions", 1001);
    EXPECT_EQ(IssueReads(1001), 4u);

    // Choosing the same project keeps it; another project drops it.
    ASSERT_EQ(Choose("hub-north", 101), "true");
    Actions("getIssueActions", 1001);
    // Choosing the project that is already active keeps the cache, so the count stays at 4.
    EXPECT_EQ(IssueReads(1001), 4u);
    ASSERT_EQ(Choose("hub-north", 102), "true");
    ASSERT_EQ(Choose("hub-north", 101), "true");
    Actions("getIssueActions", 1001);
    // Switching to 102 and back to 101 drops the cache, so the count reaches 5.
    EXPECT_EQ(IssueReads(1001), 5u);
}

TEST_F(IssuesPageTest, QuickUpdateChangesOnlyWhatTheRequestSets) {
    EXPECT_EQ(Call("issueQuickUpdate", Text(R"({"IssueId":1001,"StatusId":2})")), "true");
    // The PUT carries the whole editable record. Fields the request does not set keep the issue's
    // current values (priority 3, type 1, assignee 2 and the title), so the update cannot blank
    // them.
    const auto puts = cloud->RequestsMatching({"PUT", std::string(IssuePath) + "/1001"});
    ASSERT_EQ(puts.size(), 1u);
    rapidjson::Document body;
    body.Parse(std::string(puts[0].body).c_str());
    ASSERT_TRUE(body.IsObject());
    for (const char* key : {"StatusId", "PriorityId", "TypeId", "AssignedToUserId", "Title"})
        ASSERT_TRUE(body.HasMember(key)) << key << " in " << puts[0].body;
    EXPECT_EQ(body["StatusId"].GetInt(), 2);
    EXPECT_EQ(body["PriorityId"].GetInt(), 3);
    EXPECT_EQ(body["TypeId"].GetInt(), 1);
    EXPECT_EQ(body["AssignedToUserId"].GetInt(), 2);
    EXPECT_STREQ(body["Title"].GetString(), "Beam clashes with duct on level 1");

    // The request's assignee member is named "AssignedTo", not "AssignedToUserId".
    EXPECT_EQ(Call("issueQuickUpdate",
                   Text(R"({"IssueId":1002,"AssignedTo":3,"PriorityId":1,"TypeId":2})")),
              "true");
    // Reads the issue back straight from the cloud with the minted token, so the values checked
    // are the stored ones and not the page's cached copy.
    const rapidjson::Document issue = [&] {
        rapidjson::Document d;
        d.Parse(cloud
                    ->Call("GET", std::string(IssuePath) + "/1002",
                           {{"Authorization", "Bearer " + token}})
                    .body.c_str());
        return d;
    }();
    ASSERT_TRUE(issue.IsObject());
    EXPECT_EQ(issue["Priority"]["Id"].GetInt(), 1);
    EXPECT_EQ(issue["Type"]["Id"].GetInt(), 2);
    EXPECT_EQ(issue["AssignedTo"]["Id"].GetInt(), 3);

    cloud->ClearRequests();
    // Without an IssueId the update is refused before anything is sent.
    EXPECT_EQ(Call("issueQuickUpdate", Text(R"({"StatusId":2})")), "false");
    EXPECT_TRUE(Sent().empty());
    // An issue the service does not have gives false.
    EXPECT_EQ(Call("issueQuickUpdate", Text(R"({"IssueId":9999,"StatusId":2})")), "false");
    // A value the project does not know: the service refuses.
    EXPECT_EQ(Call("issueQuickUpdate", Text(R"({"IssueId":1001,"StatusId":77})")), "false");
}

TEST_F(IssuesPageTest, ArchivingRefreshesTheIssueListEvenWhenTheServiceRefuses) {
    const auto manager = std::make_shared<ManagerWithMainPalette>();
    mirlec::controllers::IWindowManager::Install(manager);
    // A successful archive asks the main palette to run ApplyFilter() once, and the next list no
    // longer includes 1003.
    EXPECT_EQ(Call("archiveIssue", Number(1003)), "true");
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{"ApplyFilter();"}));
    const rapidjson::Document answer = Json("getIssues", Text(R"({"Page":1})"));
    EXPECT_EQ(IssueIds(answer["Issues"]), (std::vector<int>{1001, 1002, 1004}));

    // Archiving an unknown issue answers false but still runs ApplyFilter(), which makes two
    // scripts.
    EXPECT_EQ(Call("archiveIssue", Number(9999)), "false");
    EXPECT_EQ(manager->mainPalette->scripts.size(), 2u);
}

TEST_F(IssuesPageTest, OpenIssueOnWebOpensTheIssuesNumberUnderTheHubsHost) {
    vhost::ClearRecorded("shell");
    EXPECT_EQ(Call("openIssueOnWeb", Number(1002)), "true");
    // The address uses the issue's number (2 for issue 1002), not its Id, under a label taken from
    // the hub's name placed in front of the web host set in SetUp.
    EXPECT_EQ(vhost::Recorded("shell"),
              (std::vector<std::string>{
                  "open https://north-studio.pellaro.example.test/Projects/101/Issues/2"}));
    // For an unknown issue nothing is opened, so the shell record stays at one.
    EXPECT_EQ(Call("openIssueOnWeb", Number(9999)), "false");
    EXPECT_EQ(vhost::Recorded("shell").size(), 1u);
}

TEST_F(IssuesPageTest, AHubNameThatIsNoHostLabelOpensNothing) {
    ASSERT_EQ(Choose("hub-south", 201), "true");  // "South Office"
    cloud->ClearRequests();
    vhost::ClearRecorded("shell");
    vhost::ClearRecorded("report");
    // The hub's name is not usable as a host label, so the page gets false and the user gets one
    // report. No request is sent, so the name is checked before the issue is read.
    EXPECT_EQ(Call("openIssueOnWeb", Number(2001)), "false");
    EXPECT_TRUE(vhost::Recorded("shell").empty());
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_TRUE(Sent().empty());

    // Names that could change the host, the path or the scheme of the address.
    for (const char* name :
         {"evil.example.com/x", "a@b", "-north", "north-", "", "a.b", "x:443", "ab\xC3\xA9"}) {
        SCOPED_TRACE(name);
        // The name is changed straight on the active hub, with no new project choice, so only the
        // label check is tested.
        State()->ActiveHub->Name.Set(GS::UniString(name, CC_UTF8));
        EXPECT_EQ(Call("openIssueOnWeb", Number(2001)), "false");
    }
    EXPECT_TRUE(vhost::Recorded("shell").empty());
}

TEST_F(IssuesPageTest, OpenViewpointsMakesTheIssueTheEditedOneAndShowsTheViewpointsWindow) {
    const auto manager = InstallManager();
    // Opening the viewpoints loads issue 1001, with both of its viewpoints, as the edited issue,
    // then asks the window manager to show window 4 and reload it, in that order.
    EXPECT_EQ(Call("openViewpoints", Number(1001)), "true");
    ASSERT_TRUE(State()->EditedIssue.has_value());
    EXPECT_EQ(State()->EditedIssue->Id.Get(), 1001);
    EXPECT_EQ(State()->EditedIssue->Viewpoints.GetSize(), 2u);
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"show 4", "reload 4"}));

    // An unknown issue leaves the issue edited before in place and makes no window calls.
    EXPECT_EQ(Call("openViewpoints", Number(9999)), "false");
    EXPECT_EQ(State()->EditedIssue->Id.Get(), 1001);
    EXPECT_EQ(manager->calls.size(), 2u);
}

TEST_F(IssuesPageTest, TogglePinpointsRemovesTrackedMarkersAndAllMarkersSwitchWithARefresh) {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    tracker->viewpointSpheres.Add(3001, API_Guid{});
    // Because viewpoint 3001 of issue 1001 has a tracked marker, the toggle removes that marker
    // and records 1001 as removed.
    EXPECT_EQ(Call("togglePinpoints", Number(1001)), "true");
    EXPECT_FALSE(tracker->viewpointSpheres.ContainsKey(3001));
    EXPECT_EQ(tracker->removedIssueIds.AsStdVector(), (std::vector<Int32>{1001}));
    // Without tracked markers the issue is given its markers again.
    EXPECT_EQ(Call("togglePinpoints", Number(1001)), "true");
    // The second toggle takes 1001 out of the removed set again.
    EXPECT_TRUE(tracker->removedIssueIds.IsEmpty());
    EXPECT_EQ(Call("togglePinpoints", Number(9999)), "false");

    // The manager is installed only now, so the toggles above leave no script; the two
    // ApplyFilter() calls checked below come from hiding and showing all markers.
    const auto manager = std::make_shared<ManagerWithMainPalette>();
    mirlec::controllers::IWindowManager::Install(manager);
    tracker->viewpointSpheres.Add(3001, API_Guid{});
    // Hiding all markers turns the global switch off and removes every tracked marker.
    EXPECT_EQ(Call("hideAllClashPinPoints"), "true");
    EXPECT_FALSE(tracker->globalCreateSphereState);
    EXPECT_TRUE(tracker->viewpointSpheres.IsEmpty());
    tracker->removedIssueIds.Push(1002);
    // Showing all markers turns the switch back on and empties the removed set, including the 1002
    // pushed just before.
    EXPECT_EQ(Call("showAllClashPinPoints"), "true");
    EXPECT_TRUE(tracker->globalCreateSphereState);
    EXPECT_TRUE(tracker->removedIssueIds.IsEmpty());
    EXPECT_EQ(manager->mainPalette->scripts,
              (std::vector<std::string>{"ApplyFilter();", "ApplyFilter();"}));
}

TEST_F(IssuesPageTest, ShowViewpointFromTheEditPageChangesNothing) {
    // A number, a text and no value at all each answer true.
    for (const auto& argument : {Number(3001), Text("3001"), GS::Ref<JS::Base>()}) {
        EXPECT_EQ(Call("editDialogShowViewpoint", argument), "true");
    }
    // Nothing is sent, whatever the argument.
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace vessik::bridgetest
