// Viewpoints through the page object against the stand-in cloud: the current view sent as a new
// or replaced viewpoint (its JSON and its PNG snapshot as multipart parts), one picked from the
// host's point input, and viewpoints brought back into the host's view and selection.

#include <rapidjson/document.h>

#include <algorithm>

#include "ACAPI/Element.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Json/Base64.hpp"
#include "PageCloudTest.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Snapshot/SnapshotExport.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

// Ends in a slash; the tests append the issue id and the rest of the path.
const std::string IssuesPath = "/v3/hubs/hub-north/projects/101/Issues/";
// The IFC id that viewpoint 3001 of issue 1001 selects.
const char* const SelectedIfcId = "2O2Fr$t4X7Zf8NOew3FLOH";

class ViewpointsPageTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        // The image folder the snapshots use is this test's own.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
        // The 3D model window is put in front; the test that adds a viewpoint from the view
        // expects ViewType "ThreeD".
        Model().SetFrontWindow(APIWind_3DModelID);
        mirlec::controllers::IWindowManager::Install(manager);
        ASSERT_EQ(Choose("hub-north", 101), "true");
        // Requests and automation records from choosing the project are cleared, so each test sees
        // only its own.
        cloud->ClearRequests();
        vhost::ClearRecorded(vhost::channel::Automation);
    }

    static vhost::Model& Model() { return vhost::Host::Current()->GetModel(); }

    // A wall with a unit box; an empty ifcId is the default when the test does not care which IFC
    // id it gets.
    static GS::Guid AddWall(const char* ifcId = "") {
        vhost::ElementSpec spec;
        spec.type = API_WallID;
        spec.box = API_Box3D{0, 0, 0, 1, 1, 1};
        spec.ifcGlobalId = ifcId;
        return Model().AddElement(spec);
    }

    // For example, Request(1001, 3002) gives {"IssueId":1001,"ViewPointId":3002}.
    static std::string Request(Int32 issue, Int32 viewpoint) {
        return R"({"IssueId":)" + std::to_string(issue) + R"(,"ViewPointId":)" +
               std::to_string(viewpoint) + "}";
    }

    // The one request sent, checked to carry the viewpoint JSON and the PNG snapshot as the
    // client sends them; its viewpoint JSON parsed.
    rapidjson::Document SentViewpoint(const std::string& method, const std::string& path) {
        const auto sent = Sent();
        rapidjson::Document body;
        EXPECT_EQ(sent.size(), 1u);
        // On any failed check an empty Document is returned, so the caller's
        // ASSERT_TRUE(body.IsObject()) stops the test.
        if (sent.size() != 1u) return body;
        EXPECT_EQ(sent[0].method + " " + sent[0].path, method + " " + path);
        EXPECT_TRUE(sent[0].multipartOk);
        const cloud::MultipartPart* input = sent[0].Part("viewpointInput");
        const cloud::MultipartPart* image = sent[0].Part("viewpoint.png");
        EXPECT_NE(input, nullptr);
        EXPECT_NE(image, nullptr);
        if (input == nullptr || image == nullptr) return body;
        EXPECT_EQ(input->contentType, "application/json");
        EXPECT_EQ(image->contentType, "image/png");
        // The first four bytes must be the PNG signature's start.
        EXPECT_EQ(image->body.substr(0, 4), "\x89PNG");
        // Copied into a std::string so Parse is handed a terminated C string.
        body.Parse(std::string(input->body).c_str());
        EXPECT_TRUE(body.IsObject());
        return body;
    }

    // The viewpoint ids of the issue as the service now has them.
    static std::vector<Int32> ServiceViewpointIds(Int32 issue) {
        std::vector<Int32> ids;
        const auto found =
            mirlec::services::PellaroClient::GetInstance()->GetIssue("hub-north", 101, issue);
        if (found)
            for (const auto& viewpoint : found->Viewpoints) ids.push_back(viewpoint.Id.Get());
        return ids;
    }

    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
};

TEST_F(ViewpointsPageTest, AViewpointAddedFromTheViewCanBeRestoredAtOnce) {
    const GS::Guid wall = AddWall();
    // The wall is selected so the new viewpoint must list it among its selected elements.
    Model().AddToSelection({wall});
    // The issue is cached without viewpoints before the new one is added.
    EXPECT_EQ(Call("restoreViewstate", Text(Request(1003, 3001).c_str())), "false");
    cloud->ClearRequests();

    EXPECT_EQ(Call("addViewpointFromView", Number(1003)), "true");
    const rapidjson::Document body = SentViewpoint("POST", IssuesPath + "1003/Viewpoints");
    ASSERT_TRUE(body.IsObject());
    EXPECT_STREQ(body["ViewType"].GetString(), "ThreeD");
    // A viewpoint taken from the view carries no ManualLocation; only one picked from a point
    // does.
    EXPECT_FALSE(body.HasMember("ManualLocation"));
    ASSERT_TRUE(body.HasMember("ViewpointViewState"));
    const auto& selected = body["ViewpointViewState"]["SelectedElements"];
    ASSERT_EQ(selected.Size(), 1u);
    // The selected element is identified by the wall's IFC global id.
    EXPECT_EQ(selected[0]["IfcGuid"].GetString(), vhost::Model::IfcGlobalIdOf(wall).ToUtf8());
    // The page's list is refreshed by running ApplyFilter exactly once.
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{"ApplyFilter();"}));

    const std::vector<Int32> ids = ServiceViewpointIds(1003);
    ASSERT_EQ(ids.size(), 1u);
    Model().ClearSelection();
    // The first call answered false for 1003 and left the issue cached; this true answer shows the
    // new viewpoint can be restored right after it was added.
    EXPECT_EQ(Call("restoreViewstate", Text(Request(1003, ids[0]).c_str())), "true");
    EXPECT_EQ(Model().Selection(), std::vector<GS::Guid>{wall});
}

TEST_F(ViewpointsPageTest, UpdateReplacesTheViewpointByTheCurrentView) {
    EXPECT_EQ(Call("updateViewpoint", Text(Request(1001, 3002).c_str())), "true");
    const rapidjson::Document body = SentViewpoint("PUT", IssuesPath + "1001/Viewpoints/3002");
    ASSERT_TRUE(body.IsObject());
    // A replaced viewpoint carries the current perspective camera.
    EXPECT_TRUE(body.HasMember("PerspectiveCamera"));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{"ApplyFilter();"}));
    // The service refuses a viewpoint the issue does not have.
    EXPECT_EQ(Call("updateViewpoint", Text(Request(1001, 3999).c_str())), "false");
}

TEST_F(ViewpointsPageTest, AddFromLocationSendsThePickedPointAndTagsItsSphere) {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    const USize elements = Model().GetElementCount();
    // A cancelled pick places nothing and sends nothing.
    EXPECT_EQ(Call("addViewpointFromLocation", Number(1003)), "false");
    EXPECT_EQ(Model().GetElementCount(), elements);
    EXPECT_TRUE(Sent().empty());

    // The queued point answers the next pick, and the call must consume it, as the pending count
    // of zero checks.
    Model().GetPointInput().Queue({1.5, -2.5, 3.25});
    EXPECT_EQ(Call("addViewpointFromLocation", Number(1003)), "true");
    EXPECT_EQ(Model().GetPointInput().Pending(), 0u);
    const rapidjson::Document body = SentViewpoint("POST", IssuesPath + "1003/Viewpoints");
    ASSERT_TRUE(body.IsObject());
    // The stored picked location must match the ManualLocation sent, coordinate by coordinate.
    const auto picked = State()->PickedLocation;
    ASSERT_TRUE(picked.has_value());
    ASSERT_TRUE(body.HasMember("ManualLocation"));
    EXPECT_DOUBLE_EQ(body["ManualLocation"]["X"].GetDouble(), picked->X);
    EXPECT_DOUBLE_EQ(body["ManualLocation"]["Y"].GetDouble(), picked->Y);
    EXPECT_DOUBLE_EQ(body["ManualLocation"]["Z"].GetDouble(), picked->Z);

    const std::vector<Int32> ids = ServiceViewpointIds(1003);
    ASSERT_EQ(ids.size(), 1u);
    // The sphere is registered under the new viewpoint's id as the service assigned it.
    const API_Guid* sphere = tracker->viewpointSpheres.GetPtr(ids[0]);
    ASSERT_NE(sphere, nullptr);
    // Exactly one element was added: the sphere.
    EXPECT_EQ(Model().GetElementCount(), elements + 1);
    // The sphere's tag ties it back to issue 1003 and the new viewpoint id.
    const auto tag = tracker->ReadSphereTag(*sphere);
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->issue.Get(), 1003);
    EXPECT_EQ(tag->viewpoint.Get(), ids[0]);
}

TEST_F(ViewpointsPageTest, AddFromLocationRefusedByTheServiceLeavesTheSphereUntagged) {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    const USize elements = Model().GetElementCount();
    // Every POST under /v3/ answers 500 for as long as the test runs.
    cloud->Misbehave(RouteMatch{"POST", "/v3/"}, Misbehaviour::WithStatus(500, "{}"),
                     cloud::kAlways);
    Model().GetPointInput().Queue({0, 0, 0});
    EXPECT_EQ(Call("addViewpointFromLocation", Number(1003)), "false");
    // The sphere is still placed, one element more, but no viewpoint id is registered for it.
    EXPECT_EQ(Model().GetElementCount(), elements + 1);
    EXPECT_TRUE(tracker->viewpointSpheres.IsEmpty());
}

TEST_F(ViewpointsPageTest, OpenViewpointRestoresTheServicesViewpointIn3D) {
    auto& window = Model().Get3DWindow();
    // A known parallel view is set first, so switching to perspective and moving the origin can
    // both be seen.
    ASSERT_TRUE(window.SetParallel({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 10.0));
    const vhost::ViewFrame before = window.GetViewFrame();

    EXPECT_EQ(Call("openViewpoint", Text(Request(1001, 3001).c_str())), "true");
    EXPECT_EQ(SentTargets(),
              (std::vector<std::string>{"GET " + IssuesPath + "1001/Viewpoints/3001"}));
    const vhost::ViewFrame after = window.GetViewFrame();
    EXPECT_TRUE(after.perspective);
    // At least one coordinate of the origin must have changed.
    EXPECT_FALSE(after.origin.x == before.origin.x && after.origin.y == before.origin.y &&
                 after.origin.z == before.origin.z);

    EXPECT_EQ(Call("openViewpoint", Text(Request(1001, 3999).c_str())), "false");
    // An unknown viewpoint answers false and leaves the view where the first call put it.
    EXPECT_EQ(window.GetViewFrame().origin.x, after.origin.x);
}

TEST_F(ViewpointsPageTest, RestoreAndIsolateSelectTheViewpointsElements) {
    const GS::Guid selected = AddWall(SelectedIfcId);
    const GS::Guid other = AddWall();
    struct Row {
        const char* function;
        Int32 viewpoint;
        const char* answer;
        std::vector<GS::Guid> selection;
        std::vector<std::string> automation;
    };
    // Each row starts with only the second wall selected; 3001 selects the wall with the matching
    // IFC id, and isolating also records "SS3D" on the automation channel.
    const Row rows[] = {
        {"restoreViewstate", 3001, "true", {selected}, {}},
        {"isolate", 3001, "true", {selected}, {"SS3D"}},
        // 3002 selects nothing: restoring deselects everything, isolating changes nothing.
        {"restoreViewstate", 3002, "true", {}, {}},
        {"isolate", 3002, "true", {other}, {}},
        {"restoreViewstate", 3999, "false", {other}, {}},
        {"isolate", 3999, "false", {other}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + std::to_string(row.viewpoint));
        Model().ClearSelection();
        Model().AddToSelection({other});
        vhost::ClearRecorded(vhost::channel::Automation);
        EXPECT_EQ(Call(row.function, Text(Request(1001, row.viewpoint).c_str())), row.answer);
        EXPECT_EQ(Model().Selection(), row.selection);
        EXPECT_EQ(vhost::Recorded(vhost::channel::Automation), row.automation);
    }
    // The issue was fetched once and then served from the cache.
    const std::vector<std::string> sent = SentTargets();
    // Six calls touch issue 1001, but only one GET for it reached the service.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "GET " + IssuesPath + "1001"), 1);
}

TEST_F(ViewpointsPageTest, ExtractViewpointAnswersTheSnapshotAsAPngDataAddress) {
    const std::string answer = AnswerText("extractViewpoint");
    // The prefix includes the space after the comma, and the answer must start with it exactly.
    const std::string prefix = "data:image/png;base64, ";
    ASSERT_EQ(answer.rfind(prefix, 0), 0u) << answer.substr(0, 40);
    const std::string png = Base64Decode(answer.substr(prefix.size()));
    EXPECT_EQ(png.substr(0, 4), "\x89PNG");
    ASSERT_NE(State()->SnapshotImage, nullptr);
    // The decoded bytes must equal the snapshot handle held in the state, over the handle's full
    // size.
    EXPECT_EQ(png, std::string(*State()->SnapshotImage, BMGetHandleSize(State()->SnapshotImage)));
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace vessik::bridgetest
