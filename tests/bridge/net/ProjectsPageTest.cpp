// Hubs, projects, the active project and the pages' flag, called through the page object
// against the stand-in cloud.

#include <fstream>
#include <iterator>

#include "PageCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

// The service's data with a project whose name and issue groups are not ASCII.
class NonAsciiProjectTest : public PageCloudTest {
protected:
    // Replaces the fixture's "Harbour Library" project name, and its non-ASCII letter shows
    // whether multibyte UTF-8 text comes back byte for byte.
    static constexpr const char* Name = "Jørn Utzon";
    // Appended as a fourth issue group after Design, Coordination and Site, which is why the test
    // expects four groups and reads the one at index 3.
    static constexpr const char* Group = "Übersicht ✓ 東京";

    // Builds the server's fixtures in this test's own root, so editing projects.json here leaves
    // the default fixtures that other tests read untouched.
    cloud::CloudServerOptions Options() const override {
        const std::filesystem::path fixtures = Root() / "fixtures";
        // Copied recursively so every fixture file, not only projects.json, is there for the
        // server to serve.
        std::filesystem::copy(cloud::DefaultFixturesDir(), fixtures,
                              std::filesystem::copy_options::recursive);
        const std::filesystem::path projects = fixtures / "projects.json";
        std::string text;
        {
            // Read in binary so the UTF-8 bytes are neither translated nor lost before the text is
            // edited and written back.
            std::ifstream in(projects, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Replaces only the first occurrence; if the fixture text no longer contains `from`,
        // nothing changes and the test's assertions fail instead of this setup.
        const auto change = [&text](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from);
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        // The quotes are part of both the searched and the replacement text, so the whole JSON
        // string value is swapped and not just a piece of it.
        change(R"("Harbour Library")", std::string("\"") + Name + "\"");
        change(R"(["Design", "Coordination", "Site"])",
               std::string(R"(["Design", "Coordination", "Site", ")") + Group + R"("])");
        // The temporary stream truncates the file and is flushed and closed at the end of this
        // statement, before the options reach the server.
        std::ofstream(projects, std::ios::binary | std::ios::trunc) << text;
        // Only the fixture folder is set; every other option keeps its default.
        cloud::CloudServerOptions options;
        options.fixturesDir = fixtures;
        return options;
    }
};

TEST_F(NonAsciiProjectTest, ServiceTextBeyondAsciiReachesThePageUnchanged) {
    const rapidjson::Document project =
        Json("getProject", Text(R"({"Hub":"hub-north","ProjectId":101})"));
    ASSERT_TRUE(project.IsObject());
    EXPECT_STREQ(project["Name"].GetString(), Name);
    ASSERT_TRUE(project["IssuesGroups"].IsArray());
    ASSERT_EQ(project["IssuesGroups"].Size(), 4u);
    EXPECT_STREQ(project["IssuesGroups"][3].GetString(), Group);
}

TEST_F(PageCloudTest, HubsAndProjectsComeFromTheService) {
    const rapidjson::Document hubs = Json("getHubs");
    ASSERT_TRUE(hubs.IsArray());
    ASSERT_EQ(hubs.Size(), 2u);
    EXPECT_STREQ(hubs[0]["Id"].GetString(), "hub-north");
    EXPECT_STREQ(hubs[1]["Name"].GetString(), "South Office");

    const rapidjson::Document projects = Json("getProjects", Text("hub-north"));
    ASSERT_TRUE(projects.IsArray());
    ASSERT_EQ(projects.Size(), 2u);
    EXPECT_EQ(projects[0]["Id"].GetInt(), 101);

    // The plain text goes unchecked into the path, as one segment.
    cloud->ClearRequests();
    // Percent-encoding turns the slash into %2F and the question mark into %3F, so the text
    // neither adds a path level nor starts a query; the unknown hub answers the empty list as a
    // JSON string.
    EXPECT_EQ(Call("getProjects", Text("a/b?c")), "\"[]\"");
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"GET /v3/hubs/a%2Fb%3Fc/projects"}));
    cloud->ClearRequests();
    // A number where text is expected gives an empty hub segment, hence the double slash, and the
    // request still goes out.
    EXPECT_EQ(Call("getProjects", Number(5)), "\"[]\"");
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"GET /v3/hubs//projects"}));
}

TEST_F(PageCloudTest, OneProjectAndItsFoldersNeedBothHubAndProject) {
    const rapidjson::Document project =
        Json("getProject", Text(R"({"Hub":"hub-north","ProjectId":101})"));
    ASSERT_TRUE(project.IsObject());
    EXPECT_EQ(project["Id"].GetInt(), 101);
    EXPECT_STREQ(project["Hub"].GetString(), "hub-north");

    const rapidjson::Document folders =
        Json("getProjectModelFolders", Text(R"({"Hub":"hub-north","ProjectId":101})"));
    ASSERT_TRUE(folders.IsArray());
    EXPECT_GT(folders.Size(), 0u);

    // None of the following malformed calls may reach the service: each is refused with its own
    // empty answer, "\"\"" for one project, "\"[]\"" for folders and "false" for a move.
    cloud->ClearRequests();
    EXPECT_EQ(Call("getProject", Text(R"({"Hub":"hub-north"})")), "\"\"");
    EXPECT_EQ(Call("getProject", Text("not json")), "\"\"");
    // Only the hub is missing here, and that alone is enough to refuse.
    EXPECT_EQ(Call("getProjectModelFolders", Text(R"({"ProjectId":101})")), "\"[]\"");
    // A move without a DestinationFolderId, refused before any request.
    EXPECT_EQ(
        Call("moveModelToFolder", Text(R"({"HubId":"hub-north","ProjectId":101,"TargetId":7001})")),
        "false");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PageCloudTest, AModelMovesIntoAFolder) {
    const rapidjson::Document folders =
        Json("getProjectModelFolders", Text(R"({"Hub":"hub-north","ProjectId":101})"));
    // Models are read from the cloud directly with the session token, so the test gets a real
    // model id without relying on another page function.
    const rapidjson::Document models = [&] {
        rapidjson::Document d;
        d.Parse(cloud
                    ->Call("GET", "/v3/hubs/hub-north/projects/101/Models",
                           {{"Authorization", "Bearer " + token}})
                    .body.c_str());
        return d;
    }();
    ASSERT_TRUE(folders.IsArray() && folders.Size() > 0 && models.IsArray() && models.Size() > 0);
    const int folder = folders[0]["Id"].GetInt();
    const int model = models[0]["Id"].GetInt();
    cloud->ClearRequests();
    // The move request names the hub as HubId, not Hub as getProject does; for example, model 5
    // and folder 7 give
    // {"HubId":"hub-north","ProjectId":101,"TargetId":5,"DestinationFolderId":7}.
    const std::string request = R"({"HubId":"hub-north","ProjectId":101,"TargetId":)" +
                                std::to_string(model) + R"(,"DestinationFolderId":)" +
                                std::to_string(folder) + "}";
    EXPECT_EQ(Call("moveModelToFolder", Text(request.c_str())), "true");
    // Exactly one PUT is expected, on the lowercase models path with the model's id.
    EXPECT_EQ(SentTargets(),
              (std::vector<std::string>{"PUT /v3/hubs/hub-north/projects/101/models/" +
                                        std::to_string(model)}));
}

// One row of the setActiveProject table: the call's answer and which hub and project are active
// afterwards.
struct ChooseCase {
    const char* what;
    std::string request;
    std::string answer;
    const char* hubAfter;  // null: none
    Int32 projectAfter;    // 0: none
};

TEST_F(PageCloudTest, SetActiveProjectAnswersWhetherAProjectIsNowActive) {
    const ChooseCase cases[] = {
        {"a listed project", R"({"Hub":"hub-north","ProjectId":101})", "true", "hub-north", 101},
        {"the hub id in another letter case", R"({"Hub":"HUB-North","ProjectId":102})", "true",
         "hub-north", 102},
        {"a project the hub does not list", R"({"Hub":"hub-north","ProjectId":201})", "false",
         "hub-north", 0},
        {"a hub that matches nothing", R"({"Hub":"hub-west","ProjectId":101})", "false", nullptr,
         0},
        {"no project id", R"({"Hub":"hub-north"})", "false", nullptr, 0},
        {"not json", "{", "false", nullptr, 0},
    };
    for (const ChooseCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the state keeps a case from inheriting the active project left by the previous
        // case.
        mirlec::services::AppState::ResetForTesting();
        // Every case starts from an active project of the other hub.
        ASSERT_EQ(Choose("hub-south", 201), "true");
        EXPECT_EQ(Call("setActiveProject", Text(c.request.c_str())), c.answer);
        const auto state = State();
        // The rows without ProjectId and the bare "{" that is not JSON are refused untouched, so
        // only the earlier project 201 is checked for them.
        if (c.request.find("ProjectId") == std::string::npos || c.request == "{") {
            // Refused before anything changed.
            EXPECT_EQ(state->Active()->projectId, 201);
            continue;
        }
        // An unknown hub clears both hub and project, while a project the hub does not list keeps
        // the hub and clears only the project, and both answer false.
        EXPECT_EQ(state->ActiveHub.has_value(), c.hubAfter != nullptr);
        if (c.hubAfter) {
            // The hub keeps the service's spelling, so the "HUB-North" request still leaves
            // "hub-north" active.
            EXPECT_EQ(state->ActiveHub->Id.Get().ToUtf8(), c.hubAfter);
        }
        EXPECT_EQ(state->ActiveProject.has_value(), c.projectAfter != 0);
        if (c.projectAfter) {
            EXPECT_EQ(state->ActiveProject->Id.Get(), c.projectAfter);
        }
        // An active pair exists exactly when the call answered true.
        EXPECT_EQ(state->Active().has_value(), c.answer == "true");
        EXPECT_EQ(Call("getActiveProject") != "\"\"", c.projectAfter != 0);
    }
}

TEST_F(PageCloudTest, GetActiveProjectAnswersTheChosenProjectAsTheServiceGaveIt) {
    // With no project chosen the answer is the empty string.
    EXPECT_EQ(Call("getActiveProject"), "\"\"");
    ASSERT_EQ(Choose("hub-north", 101), "true");
    const rapidjson::Document project = Json("getActiveProject");
    ASSERT_TRUE(project.IsObject());
    EXPECT_EQ(project["Id"].GetInt(), 101);
    // ProjectSettings being present shows the whole object the service returned is answered, not a
    // trimmed copy.
    EXPECT_TRUE(project.HasMember("ProjectSettings"));
}

TEST_F(PageCloudTest, AnotherProjectRemovesTheMarkersAndTheSameProjectKeepsThem) {
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    ASSERT_EQ(Choose("hub-north", 101), "true");
    // A marker keyed 3001 with an all-zero guid, registered while project 101 is active.
    tracker->viewpointSpheres.Add(3001, API_Guid{});
    // Choosing the same project again must leave the marker in place.
    ASSERT_EQ(Choose("hub-north", 101), "true");
    EXPECT_TRUE(tracker->viewpointSpheres.ContainsKey(3001));
    // A different project of the same hub removes it.
    ASSERT_EQ(Choose("hub-north", 102), "true");
    EXPECT_FALSE(tracker->viewpointSpheres.ContainsKey(3001));

    // The first choice of a session has no markers of an earlier project to remove.
    mirlec::services::AppState::ResetForTesting();
    tracker->viewpointSpheres.Add(3001, API_Guid{});
    ASSERT_EQ(Choose("hub-north", 101), "true");
    EXPECT_TRUE(tracker->viewpointSpheres.ContainsKey(3001));
}

TEST_F(PageCloudTest, UserInfoAsksForUser1892OfTheActiveHub) {
    // With no active hub the call answers empty and asks the service nothing.
    EXPECT_EQ(Call("getUserInfo"), "\"\"");
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(Choose("hub-north", 101), "true");
    const rapidjson::Document user = Json("getUserInfo");
    ASSERT_TRUE(user.IsObject());
    EXPECT_EQ(user["User"]["Id"].GetInt(), 1892);
    EXPECT_STREQ(user["Role"].GetString(), "Member");
    // The user the pages show is the one signed in: what the person writes is theirs.
    const rapidjson::Document comment =
        Json("createIssueComment", Text(R"({"IssueId":1001,"Comment":"Mine"})"));
    ASSERT_TRUE(comment.IsObject());
    // The comment's author is the same user id that getUserInfo reported.
    EXPECT_EQ(comment["Author"]["Id"].GetInt(), user["User"]["Id"].GetInt());
    // Not a member of the other hub.
    ASSERT_EQ(Choose("hub-south", 201), "true");
    // Switching to the other hub makes the same call answer empty.
    EXPECT_EQ(Call("getUserInfo"), "\"\"");
}

TEST_F(PageCloudTest, TheClippingFlagIsThePagesOwn) {
    // Each toggle answers the flag's new value, and no request is ever made for it.
    EXPECT_EQ(Call("getClippingAreaOnlyState"), "false");
    EXPECT_EQ(Call("toggleClippingAreaOnlyState"), "true");
    EXPECT_EQ(Call("getClippingAreaOnlyState"), "true");
    EXPECT_EQ(Call("toggleClippingAreaOnlyState"), "false");
    EXPECT_EQ(Call("getClippingAreaOnlyState"), "false");
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace vessik::bridgetest
