// The issue edit dialogs through the page object against the stand-in cloud: opening one issue or
// several (posted steps, windows 3 and 6), the issue under edit as its page reads it, and the
// publish: the exact issue update with the edited viewpoint images as multipart parts, and the
// exact partial update of a multiple edit.

#include <mutex>

#include "Host/detail/EventLoop.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Picture.hpp"
#include "JS/Array.hpp"
#include "PageCloudTest.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

// Issue collection of project 101 in hub-north, the pair SetUp chooses; every expected request
// target below is built on it, so choosing another hub or project there means changing it too.
const std::string IssuesPath = "/v3/hubs/hub-north/projects/101/Issues";

// Adds the items to a new page array in the order given, so editIssues receives its ids in that
// order; an empty vector gives an empty array.
GS::Ref<JS::Base> Array(const std::vector<GS::Ref<JS::Base>>& items) {
    GS::Ref<JS::Array> array(new JS::Array());
    for (const auto& item : items) array->AddItem(item);
    return array;
}

// A real PNG of one colour.
std::string Png(vhost::Rgb colour) {
    // Every pixel is set to the one colour, so any pixel decoded from the upload, such as (0, 0)
    // in the single-edit test, must equal it.
    vhost::Image image(4, 3, 3);
    for (Int32 y = 0; y < image.height; ++y)
        for (Int32 x = 0; x < image.width; ++x) image.Set(x, y, colour);
    const auto bytes = vhost::EncodePng(image);
    // A failed encode gives an empty string, which the single-edit test catches with
    // ASSERT_FALSE(red.empty()) before it relies on the bytes.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Page object for the edit dialogs: the recording window manager logs each window call as text
// such as "show 3" or "close 6", and its main palette logs the scripts it was asked to run.
class EditIssueDialogsTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        // Installed before anything opens a window, so every window call the tests compare lands
        // in manager->calls.
        mirlec::controllers::IWindowManager::Install(manager);
        // Choosing hub-north project 101 gives the session the active project IssuesPath names;
        // the requests that choice made are then dropped, so each test's Sent() holds only its own
        // requests.
        ASSERT_EQ(Choose("hub-north", 101), "true");
        cloud->ClearRequests();
    }

    // Calls an opening function, which must answer true before its step has run, then runs the
    // step. How many tasks ran. The window and request logs start afresh.
    USize Open(const char* function, GS::Ref<JS::Base> argument) {
        // Both logs are emptied first, so the checks after the call see only what the call itself
        // did.
        manager->calls.clear();
        cloud->ClearRequests();
        EXPECT_EQ(Call(function, std::move(argument)), "true") << function;
        // These two checks hold the opening functions to posting their work: a window or a request
        // before the main loop runs fails the test.
        EXPECT_TRUE(manager->calls.empty()) << function << " showed a window before its step ran";
        EXPECT_TRUE(Sent().empty()) << function << " fetched before its step ran";
        // The count of tasks run tells a posted step (one task) from nothing posted (zero), as the
        // editIssues test checks for an array without integers.
        return vhost::MainLoop()->RunUntilIdle();
    }

    // Puts an issue under edit through the page, with its window shown; the log starts afresh.
    void EditOne(Int32 issue) {
        Open("editIssue", Number(issue));
        // Window 3 is the single-edit dialog: it must be shown and then reloaded, in that order.
        ASSERT_EQ(manager->calls, (std::vector<std::string>{"show 3", "reload 3"}));
        // The logs are emptied again so a later Publish is checked against its own requests and
        // window calls only.
        manager->calls.clear();
        cloud->ClearRequests();
    }
    void EditSeveral(const std::vector<Int32>& issues) {
        std::vector<GS::Ref<JS::Base>> ids;
        // The ids keep their order, and that order is what MultipleEditIssueIds and the PATCH
        // body's IssueIds later show.
        for (const Int32 id : issues) ids.push_back(Number(id));
        Open("editIssues", Array(ids));
        // Window 6 is the multiple-edit dialog, shown then reloaded.
        ASSERT_EQ(manager->calls, (std::vector<std::string>{"show 6", "reload 6"}));
        manager->calls.clear();
        cloud->ClearRequests();
    }

    // Keeps an image as the image editor does when the user saved it.
    static void KeepEditedImage(Int32 viewpoint, const std::string& bytes) {
        // The bytes go into a new BM handle that the edited-image table keeps; the single-edit
        // test expects two fewer live handles after publishing, so publishing frees the handles it
        // uploads.
        GSHandle handle = BMAllocateHandle(static_cast<GSSize>(bytes.size()), 0, 0);
        BNCopyMemory(*handle, bytes.data(), static_cast<GSSize>(bytes.size()));
        // The edited-image table is shared state and is written under its lock.
        std::lock_guard lock(State()->EditorTablesLock);
        // Keyed by viewpoint id; images are uploaded in the order they were added, as the
        // single-edit test shows with 3002 kept before 3001.
        State()->EditedImages.Add(viewpoint, mirlec::services::EditedImage{handle, "png"});
    }

    // Hands the page's update text to editDialogPublish and returns its answer as text, "true" or
    // "false".
    std::string Publish(const char* update) { return Call("editDialogPublish", Text(update)); }

    // Copies the logged body into a string so it can be compared with exact JSON text.
    static std::string Body(const cloud::LoggedRequest& request) {
        return std::string(request.body);
    }
    // After a publish the main palette is asked to run "ApplyFilter();"; an empty list means
    // nothing ran.
    std::vector<std::string> Scripts() const { return manager->mainPalette->scripts; }

    // Shared, so the installed manager and the fixture read the same call log.
    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
};

TEST_F(EditIssueDialogsTest, TheIssueUnderEditReachesItsPageWithEveryKey) {
    // Before any issue was put under edit there is nothing to give: no value at all.
    EXPECT_EQ(Call("editDialogGetActiveIssue"), "no value");

    EditOne(1002);
    // A single edit leaves the session out of multiple-edit mode.
    EXPECT_FALSE(State()->MultipleEdit);
    rapidjson::Document issue = Json("editDialogGetActiveIssue");
    ASSERT_TRUE(issue.IsObject());
    EXPECT_EQ(issue["Id"].GetInt(), 1002);
    EXPECT_STREQ(issue["Title"].GetString(), "Missing fire door in stair core");
    ASSERT_EQ(issue["Viewpoints"].Size(), 1u);
    // The viewpoints come from the same fetch as the issue: issue 1002 has exactly one, 3003.
    EXPECT_EQ(issue["Viewpoints"][0]["Id"].GetInt(), 3003);
    // Members the issue has no value for are there, as null.
    for (const char* key : {"DefaultViewpointId", "ClosingDate"}) {
        ASSERT_TRUE(issue.HasMember(key)) << key;
        EXPECT_TRUE(issue[key].IsNull()) << key;
    }
}

TEST_F(EditIssueDialogsTest, AnIssueThatCannotBeFetchedOpensNoWindow) {
    struct Case {
        const char* function;
        GS::Ref<JS::Base> argument;
        bool multiple;
    };
    // One case per opening function; issue 9999 is unknown to the cloud, and for editIssues it is
    // the first id.
    const Case cases[] = {
        {"editIssue", Number(9999), false},
        {"editIssues", Array({Number(9999), Number(1001)}), true},
    };
    for (const Case& c : cases) {
        // Multiple-edit mode is set to the opposite of what the function must leave, so the check
        // further down shows that the function itself set it.
        State()->MultipleEdit = !c.multiple;
        // An image is kept so the later check can tell whether the opening cleared the edited
        // images.
        KeepEditedImage(3001, "edited");
        // One task ran (the posted step), and only 9999 was fetched: with the first issue missing,
        // 1001 is never asked for.
        EXPECT_EQ(Open(c.function, c.argument), 1u) << c.function;
        EXPECT_EQ(SentTargets(), std::vector<std::string>{"GET " + IssuesPath + "/9999"});
        EXPECT_TRUE(manager->calls.empty()) << c.function;
        EXPECT_FALSE(State()->EditedIssue.has_value()) << c.function;
        EXPECT_EQ(State()->MultipleEdit, c.multiple) << c.function;
        // A multiple edit has started anew by then; a single one changed nothing else.
        EXPECT_EQ(State()->GetEditedImageIds().IsEmpty(), c.multiple) << c.function;
        // Clears the images for the next case.
        State()->ClearEditedImages();
    }
    // The ids of the last case, the multiple one, stay recorded even though its first issue could
    // not be fetched.
    EXPECT_EQ(State()->MultipleEditIssueIds.AsStdVector(), (std::vector<Int32>{9999, 1001}));
}

TEST_F(EditIssueDialogsTest, EditIssuesTakesTheIntegersOfItsArrayAndNothingWithoutAny) {
    struct Case {
        const char* what;
        GS::Ref<JS::Base> argument;
        std::vector<Int32> ids;  // empty: nothing happens
    };
    const Case cases[] = {
        {"one id", Array({Number(1002)}), {1002}},
        {"a text and two integers",
         Array({Text("1004"), Number(1003), Number(1001)}),
         {1003, 1001}},
        {"no id", Array({}), {}},
        {"no integer", Array({Text("1001"), GS::Ref<JS::Base>(new JS::Value(1.5))}), {}},
    };
    for (const Case& c : cases) {
        // Each case starts with no edit, so the state it leaves comes only from its own call.
        State()->MultipleEdit = false;
        State()->MultipleEditIssueIds.Clear();
        State()->EditedIssue.reset();
        const USize ran = Open("editIssues", c.argument);
        // No integer means no step was posted: nothing ran, nothing was fetched, no window opened.
        if (c.ids.empty()) {
            EXPECT_EQ(ran, 0u) << c.what;
            EXPECT_TRUE(Sent().empty()) << c.what;
            EXPECT_TRUE(manager->calls.empty()) << c.what;
            EXPECT_FALSE(State()->MultipleEdit) << c.what;
            continue;
        }
        // The first issue, with its viewpoints.
        ASSERT_FALSE(Sent().empty()) << c.what;
        // Only the first integer is fetched: in the second case that is 1003, since the text
        // "1004" is skipped.
        EXPECT_EQ(SentTargets()[0], "GET " + IssuesPath + "/" + std::to_string(c.ids[0])) << c.what;
        EXPECT_EQ(manager->calls, (std::vector<std::string>{"show 6", "reload 6"})) << c.what;
        EXPECT_TRUE(State()->MultipleEdit) << c.what;
        // The ids keep the array's order with non-integers dropped: {1003, 1001} in the second
        // case.
        EXPECT_EQ(State()->MultipleEditIssueIds.AsStdVector(), c.ids) << c.what;
        ASSERT_TRUE(State()->EditedIssue.has_value()) << c.what;
        EXPECT_EQ(State()->EditedIssue->Id.Get(), c.ids[0]) << c.what;
    }
}

TEST_F(EditIssueDialogsTest, SingleEditSendsTheIssueThenEveryEditedImageInTheOrderEdited) {
    EditOne(1001);
    // A cached issue is set so the end of the test can show that publishing clears it.
    State()->CachedIssue = State()->EditedIssue;
    const std::string red = Png({255, 0, 0});
    const std::string blue = Png({0, 0, 255});
    ASSERT_FALSE(red.empty());
    // Kept 3002 first, then 3001; the uploads below must follow that order, not the order of the
    // ids.
    KeepEditedImage(3002, red);
    KeepEditedImage(3001, blue);
    // Live handles before the publish, so the two handles it frees can be counted afterwards.
    const Int64 handles = BMGetLiveHandleCount();

    EXPECT_EQ(Publish(R"({"Title": "Beam lowered", "StatusId": 2, "Disciplines": [1],
        "Confidentiality": [2], "NotifyList": {"TeamsToNotify": [1], "UsersToNotify": [2]},
        "CustomAttributes": [{"ProjectAttributeId": 2, "Value": "Done"}],
        "ViewpointToDelete": []})"),
              "true");

    const auto sent = Sent();
    // The issue update goes first; then for each edited image its viewpoint is read and then
    // replaced.
    ASSERT_EQ(SentTargets(), (std::vector<std::string>{
                                 "PUT " + IssuesPath + "/1001",
                                 "GET " + IssuesPath + "/1001/Viewpoints/3002",
                                 "PUT " + IssuesPath + "/1001/Viewpoints/3002",
                                 "GET " + IssuesPath + "/1001/Viewpoints/3001",
                                 "PUT " + IssuesPath + "/1001/Viewpoints/3001",
                             }));
    // The page left the default viewpoint out: the edited issue's stays.
    EXPECT_EQ(Body(sent[0]), R"({"Title":"Beam lowered","DefaultViewpointId":3001,"StatusId":2,)"
                             R"("Disciplines":[1],"Confidentiality":{"TeamIds":[2]},)"
                             R"("NotifyList":{"TeamsToNotify":[1],"UsersToNotify":[2]},)"
                             R"("CustomAttributes":[{"ProjectAttributeId":2,"Value":"Done"}]})");
    // Pairs each viewpoint PUT (requests 2 and 4) with the view name its viewpointInput part must
    // carry and the PNG it must upload.
    const struct {
        const cloud::LoggedRequest& request;
        const char* viewName;
        const std::string& png;
    } uploads[] = {{sent[2], "3D / Structure", red}, {sent[4], "3D / All", blue}};
    for (const auto& upload : uploads) {
        // The body must parse as multipart, or the parts below cannot be looked up.
        ASSERT_TRUE(upload.request.multipartOk);
        const cloud::MultipartPart* input = upload.request.Part("viewpointInput");
        const cloud::MultipartPart* image = upload.request.Part("viewpoint.png");
        ASSERT_NE(input, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->contentType, "image/png");
        EXPECT_EQ(std::string(image->body), upload.png);
        rapidjson::Document viewpoint;
        viewpoint.Parse(std::string(input->body).c_str());
        ASSERT_TRUE(viewpoint.IsObject());
        EXPECT_STREQ(viewpoint["ViewName"].GetString(), upload.viewName);
    }
    // Decoding the first upload and reading pixel (0, 0) shows the service got a readable PNG of
    // the red image.
    const auto decoded = vhost::DecodePng(sent[2].Part("viewpoint.png")->body.data(),
                                          sent[2].Part("viewpoint.png")->body.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->At(0, 0), (vhost::Rgb{255, 0, 0}));

    // A publish ends the dialog: window 3 closes and the issue list is filtered again.
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 3"});
    EXPECT_EQ(Scripts(), std::vector<std::string>{"ApplyFilter();"});
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
    // Both uploaded images' handles are freed.
    EXPECT_EQ(BMGetLiveHandleCount(), handles - 2);
    EXPECT_FALSE(State()->CachedIssue.has_value());
    // Reading the issue back through the client shows the cloud stored the new title.
    const auto updated =
        mirlec::services::PellaroClient::GetInstance()->GetIssue("hub-north", 101, 1001);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->Title.Get().ToUtf8(), "Beam lowered");
}

TEST_F(EditIssueDialogsTest, TheDefaultViewpointIsThePagesWhenItGivesOne) {
    struct Case {
        const char* update;
        const char* body;
    };
    // An empty update keeps the edited issue's default viewpoint 3001; an update that names 3002
    // replaces it.
    const Case cases[] = {
        {R"({})", R"({"DefaultViewpointId":3001})"},
        {R"({"DefaultViewpointId": 3002})", R"({"DefaultViewpointId":3002})"},
    };
    for (const Case& c : cases) {
        EditOne(1001);
        EXPECT_EQ(Publish(c.update), "true") << c.update;
        const auto sent = Sent();
        // Exactly one request is sent, since no image was kept in this test.
        ASSERT_EQ(sent.size(), 1u) << c.update;
        EXPECT_EQ(Body(sent[0]), c.body) << c.update;
    }
}

TEST_F(EditIssueDialogsTest, ARefusedSingleUpdateSendsNoImageAndStillEndsTheDialog) {
    EditOne(1001);
    KeepEditedImage(3001, Png({0, 255, 0}));
    // Every PUT under /v3/ answers 500 for the whole test.
    cloud->Misbehave(RouteMatch{"PUT", "/v3/"}, Misbehaviour::WithStatus(500, "{}"),
                     cloud::kAlways);

    EXPECT_EQ(Publish(R"({"Title": "Refused"})"), "false");
    // Only the issue update went out: after it was refused, no viewpoint was read or replaced.
    EXPECT_EQ(SentTargets(), std::vector<std::string>{"PUT " + IssuesPath + "/1001"});
    // A refused update still closes window 3, filters the list again and drops the edited images.
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 3"});
    EXPECT_EQ(Scripts(), std::vector<std::string>{"ApplyFilter();"});
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
}

// Text that gives no update is no publication: the dialog, its issue and its images stay.
TEST_F(EditIssueDialogsTest, AnUnreadableUpdateEndsNoDialogAndSendsNothing) {
    EditOne(1001);
    KeepEditedImage(3001, Png({0, 255, 0}));
    // Recorded messages are cleared so the counts below come from this publish only: one debug
    // line and no report.
    vhost::ClearAllRecorded();
    EXPECT_EQ(Publish("{not json"), "false");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Debug().size(), 1u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(Scripts().empty());
    // The kept image and the issue under edit are both still there for a later publish.
    EXPECT_EQ(State()->GetEditedImageIds().GetSize(), 1u);
    EXPECT_TRUE(State()->EditedIssue.has_value());
}

TEST_F(EditIssueDialogsTest, ASingleEditWithoutAnIssueUnderEditSendsNothingAndAnswersFalse) {
    // No EditOne here, so no issue is under edit; the publish still closes window 3 and drops the
    // kept image.
    KeepEditedImage(3001, Png({0, 255, 0}));
    EXPECT_EQ(Publish(R"({"Title": "To nowhere", "DefaultViewpointId": 3001})"), "false");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 3"});
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
}

TEST_F(EditIssueDialogsTest, MultipleEditSendsOnePartialUpdateOfTheFieldsItSupports) {
    EditSeveral({1001, 1002});
    KeepEditedImage(3001, Png({0, 255, 0}));

    // The service knows no predefined value 7 for attribute 1, so it refuses the update.
    EXPECT_EQ(Publish(R"({"Title": "Not sent", "Description": "Not sent", "Group": "Site",
        "AssignedToUserId": 3, "DueDate": "2024-06-30T00:00:00Z", "DefaultViewpointId": 3001,
        "ProjectPhaseId": 2, "ProjectZoneId": 1, "PriorityId": 1, "StatusId": 2, "TypeId": 3,
        "Disciplines": [1, 3], "Confidentiality": [2],
        "NotifyList": {"TeamsToNotify": [1], "UsersToNotify": [2]},
        "CustomAttributes": [{"ProjectAttributeId": 1, "ProjectAttributeValueIds": [7, 9]},
                             {"ProjectAttributeId": 2, "Value": "Ask the supplier"},
                             {"Value": "names no attribute"}],
        "ViewpointToDelete": [3002]})"),
              "false");

    const auto sent = Sent();
    // One PATCH on the collection is all that is sent, despite the kept image and the viewpoint to
    // delete.
    ASSERT_EQ(SentTargets(), std::vector<std::string>{"PATCH " + IssuesPath});
    // Title, Description, DefaultViewpointId and NotifyList are left out; Disciplines becomes
    // LabelIds, Confidentiality TeamIds, ProjectPhaseId PhaseId and ProjectZoneId ZoneId; of the
    // values [7, 9] only 7 goes out, and the attribute that names no id is dropped.
    EXPECT_EQ(Body(sent[0]), R"({"IssueIds":[1001,1002],"Operations":[)"
                             R"({"op":"replace","path":"/AssignedToUserId","value":3},)"
                             R"({"op":"replace","path":"/DueDate","value":"2024-06-30T00:00:00Z"},)"
                             R"({"op":"replace","path":"/Group","value":"Site"},)"
                             R"({"op":"replace","path":"/LabelIds","value":[1,3]},)"
                             R"({"op":"replace","path":"/PriorityId","value":1},)"
                             R"({"op":"replace","path":"/PhaseId","value":2},)"
                             R"({"op":"replace","path":"/StatusId","value":2},)"
                             R"({"op":"replace","path":"/TeamIds","value":[2]},)"
                             R"({"op":"replace","path":"/TypeId","value":3},)"
                             R"({"op":"replace","path":"/ZoneId","value":1},)"
                             R"({"op":"replace","path":"/CustomAttributes","value":[)"
                             R"({"id":1,"type":"Predefined","Value":7},)"
                             R"({"id":2,"type":"text","Value":"Ask the supplier"}]}]})");
    // Although the update was refused, window 6 closes, the list is filtered again and the images
    // are dropped.
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 6"});
    EXPECT_EQ(Scripts(), std::vector<std::string>{"ApplyFilter();"});
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
}

TEST_F(EditIssueDialogsTest, MultipleEditChangesEveryIssueTheServiceTakesItFor) {
    EditSeveral({1003, 1004});
    EXPECT_EQ(Publish(R"({"StatusId": 2,
        "CustomAttributes": [{"ProjectAttributeId": 1, "ProjectAttributeValueIds": [12, 11]}]})"),
              "true");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Of the predefined values [12, 11] only the first, 12, is sent.
    EXPECT_EQ(Body(sent[0]), R"({"IssueIds":[1003,1004],"Operations":[)"
                             R"({"op":"replace","path":"/StatusId","value":2},)"
                             R"({"op":"replace","path":"/CustomAttributes","value":[)"
                             R"({"id":1,"type":"Predefined","Value":12}]}]})");
    // Reading both issues back shows the service applied the status and the single predefined
    // value to each.
    for (const Int32 id : {1003, 1004}) {
        const auto issue =
            mirlec::services::PellaroClient::GetInstance()->GetIssue("hub-north", 101, id);
        ASSERT_TRUE(issue.has_value());
        EXPECT_EQ(issue->Status.Get().Id.Get(), 2) << id;
        ASSERT_EQ(issue->CustomAttributes.GetSize(), 1u) << id;
        ASSERT_EQ(issue->CustomAttributes[0].PredefinedValues.GetSize(), 1u) << id;
        EXPECT_EQ(issue->CustomAttributes[0].PredefinedValues[0].Id.Get(), 12) << id;
    }

    // A page that sets nothing sends the issues with no operation.
    EditSeveral({1002});
    EXPECT_EQ(Publish("{}"), "true");
    ASSERT_EQ(Sent().size(), 1u);
    // With nothing set, the body still names the issue and carries an empty Operations array.
    EXPECT_EQ(Body(Sent()[0]), R"({"IssueIds":[1002],"Operations":[]})");
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 6"});
}

}  // namespace
}  // namespace vessik::bridgetest
