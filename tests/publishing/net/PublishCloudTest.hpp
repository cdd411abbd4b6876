/*
 * Sets up a cloud session for each publishing test and gives the test a project to publish. SetUp
 * clears any publication, merges the bridge and publishing page functions into one table, builds
 * the page object, installs the window manager and makes project 101 of the hub active. Build
 * fills the host model with views, layouts, drawings and a section marker, and stores their guids;
 * Expand needs those guids. PublishAndPoll drives exp_Publish and exp_ProgressUpdate as the page
 * does. Statuses, Writes and FilePart read the outcome back from the page and the cloud's request
 * log, and CheckSectionDefinitions checks the sheet data one request carries.
 */
#pragma once

// A project with views, layouts and drawings, the export pages' functions composed into the page
// object, and a session on the stand-in cloud with project 101 of "hub-north" active.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../bridge/net/PageCloudTest.hpp"
#include "ACAPI/ElementData.hpp"
#include "ACAPI/Navigator.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/LayoutBook.hpp"
#include "Host/detail/Model.hpp"
#include "PageObject/BridgePageFunctions.hpp"
#include "Web/Publication.hpp"
#include "Web/PublishingPageFunctions.hpp"
#include "Web/WebInteractions.hpp"

namespace vessik::bridgetest {

using mirlec::services::RawExporterns::Web::Publication;
namespace WebInteractions = mirlec::services::RawExporterns::Web::WebInteractions;

// The same project that SetUp activates through Choose: hub-north, project 101.
constexpr const char* Hub = "hub-north";
constexpr const char* ProjectPath = "/v3/hubs/hub-north/projects/101";

// The schedules Build gives the three drawings, so each test can decide which drawing is published
// when; sameLayoutNames makes both layouts collide on name and number.
struct Sketch {
    vhost::DrawingSchedule first;   // the plan drawing on A-01
    vhost::DrawingSchedule second;  // the section drawing on A-02
    vhost::DrawingSchedule third;   // a second plan drawing on A-02
    bool sameLayoutNames = false;   // A-02 gets A-01's number and name
};

class PublishCloudTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        // The publication is reset both here and in TearDown, so a publication left running by one
        // test never shows in the next.
        WebInteractions::ResetPublicationForTesting();
        mirlec::controllers::PageFunctionTable::Compose(
            {mirlec::controllers::BridgePageFunctions(), mirlec::publishing::PageFunctions()});
        object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
        mirlec::controllers::IWindowManager::Install(manager);
        // Each test starts with an active project; a failed Choose stops it here.
        Choose(Hub, 101);
        ASSERT_TRUE(State()->Active().has_value());
    }

    void TearDown() override {
        WebInteractions::ResetPublicationForTesting();
        PageCloudTest::TearDown();
    }

    vhost::Model& Project() { return TheHost().GetModel(); }

    // A perspective view, a story plan, a section with its marker, and two layouts.
    void Build(const Sketch& sketch) {
        // General Export is the second entry, at index 1.
        Project().SetIfcTranslators({"Coordination View 2.0", "General Export"});
        Project().GetSettings().SetFile(IO::Location(Root() / "Projects" / "Library.pln"));
        // The plan view lies on story 1 (the last argument of AddView), at level 3.0; this gives
        // the 4.1 that CheckSectionDefinitions expects for z.
        Project().GetSettings().SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}});
        view3d = vhost::AddView(Project(), API_PerspectiveNavItem, "North");
        const GS::Guid plan = vhost::AddView(Project(), API_StoryNavItem, "First Floor", "", 1);
        const GS::Guid section = vhost::AddView(Project(), API_SectionNavItem, "Section A", "S-1");
        layoutA = vhost::AddLayout(Project(), {"Ground Floor", "A-01"});
        // With sameLayoutNames both layouts are "Ground Floor" / "A-01".
        layoutB = sketch.sameLayoutNames ? vhost::AddLayout(Project(), {"Ground Floor", "A-01"})
                                         : vhost::AddLayout(Project(), {"Sections", "A-02"});

        vhost::DrawingData planDrawing;
        planDrawing.name = "Plan 1";
        planDrawing.origin = {0.01, 0.02};
        planDrawing.viewGuid = plan;
        planDrawing.schedule = sketch.first;
        drawingPlan = vhost::AddDrawing(Project(), layoutA, planDrawing);

        vhost::DrawingData sectionDrawing;
        sectionDrawing.name = "Section A";
        sectionDrawing.viewGuid = section;
        sectionDrawing.viewType = APIDrawingSource_Section;
        sectionDrawing.schedule = sketch.second;
        drawingSection = vhost::AddDrawing(Project(), layoutB, sectionDrawing);
        // Plan 2 is a copy of Plan 1: same view and origin, with only its name and schedule
        // changed. For that reason CheckSectionDefinitions expects the same position for both
        // plans.
        vhost::DrawingData secondPlan = planDrawing;
        secondPlan.name = "Plan 2";
        secondPlan.schedule = sketch.third;
        vhost::AddDrawing(Project(), layoutB, secondPlan);

        // The marker runs from (0, 2) with its depth point at (0, 3). SetViewLink ties it to the
        // section view, and the section's placement is worked out from it.
        vhost::MarkerData marker;
        marker.viewGuid = section;
        marker.mainCoords = {{0.0, 2.0}};
        marker.distCoords = {{1.0, 2.0}};
        marker.depthCoords = {{0.0, 3.0}};
        const GS::Guid markerGuid = vhost::AddMarker(Project(), API_CutPlaneID, marker);
        vhost::SetViewLink(Project(), section, markerGuid);
        ASSERT_FALSE(drawingPlan.IsNull());
        ASSERT_FALSE(drawingSection.IsNull());
    }

    // Each time $IFC, $A01 or $A02 appears, it is replaced by the guid string of view3d, layoutA
    // or layoutB. The search starts again from the front after every replacement, so every
    // occurrence is replaced.
    std::string Expand(std::string text) const {
        const std::pair<const char*, GS::Guid> names[] = {
            {"$IFC", view3d}, {"$A01", layoutA}, {"$A02", layoutB}};
        for (const auto& [key, guid] : names)
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, std::string(key).size(), guid.ToUniString().ToUtf8());
        return text;
    }

    // Publishes and polls as the page does, answering every wait script with one poll.
    int PublishAndPoll(const std::string& request, int limit = 40) {
        EXPECT_EQ(Call("exp_Publish", Text(request.c_str())), "true");
        Loop().RunUntilIdle();
        int polls = 0;
        while (polls < limit && Waits() > polls) {
            const std::string answer = Call("exp_ProgressUpdate");
            ++polls;
            Loop().RunUntilIdle();
            if (answer == "\"true\"") break;
            EXPECT_EQ(answer, "\"false\"");
        }
        return polls;
    }

    // Counts only scripts that match the wait call exactly.
    int Waits() const {
        int count = 0;
        for (const std::string& script : manager->mainPalette->scripts)
            count += script == "exp_WaitForPublication();" ? 1 : 0;
        return count;
    }

    // Each status item becomes "Name|Extension|Progress", so a whole export can be compared as one
    // vector of strings.
    std::vector<std::string> Statuses() {
        std::vector<std::string> statuses;
        const rapidjson::Document items = Json("exp_GetExportStatus");
        EXPECT_TRUE(items.IsArray());
        for (const auto& item : items.GetArray())
            statuses.push_back(std::string(item["Name"].GetString()) + "|" +
                               item["Extension"].GetString() + "|" + item["Progress"].GetString());
        return statuses;
    }

    // Every logged request except GET requests, in the order logged.
    std::vector<cloud::LoggedRequest> Writes() const {
        std::vector<cloud::LoggedRequest> writes;
        for (const auto& request : cloud->Requests())
            if (request.method != "GET") writes.push_back(request);
        return writes;
    }

    // The first part whose name differs from besides, or null when there is none.
    static const cloud::MultipartPart* FilePart(const cloud::LoggedRequest& request,
                                                const char* besides) {
        for (const auto& part : request.parts)
            if (part.name != besides) return &part;
        return nullptr;
    }

    // qpdf's verdict on the bytes.
    bool PdfChecks(std::string_view bytes) {
        const std::filesystem::path file = Root() / "sent.pdf";
        std::ofstream(file, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::string command = "qpdf --check '" + file.string() + "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // One sheet per request, named after its layout, with the placement of each of its drawings
    // worked out by hand: A3 at 1:100 without a geo-location; the plans show story 1 at level 3.
    void CheckSectionDefinitions(const cloud::LoggedRequest& request) {
        const cloud::MultipartPart* information = request.Part("sheetInformation");
        ASSERT_NE(information, nullptr);
        rapidjson::Document sheets;
        sheets.Parse(information->body.data(), information->body.size());
        ASSERT_TRUE(sheets.IsArray());
        ASSERT_EQ(sheets.Size(), 1u);
        const auto& sheet = sheets[0];
        const std::string unique = sheet["UniqueId"].GetString();
        // The UniqueId shows which layout was sent. A-01 must carry only Plan 1; A-02 must carry
        // Section A and then Plan 2, in the order Build added them.
        const bool first = unique == layoutA.ToUniString().ToUtf8();
        EXPECT_TRUE(first || unique == layoutB.ToUniString().ToUtf8());
        struct Expected {
            const char* name;
            double x, y, z;
            double rotX;
        };
        // The plans turn by -pi/2 about X, and every drawing has scale 29.7.
        const std::vector<Expected> expected =
            first ? std::vector<Expected>{{"Plan 1", 20.0, 12.85, 4.1, -1.5707963267948966}}
                  : std::vector<Expected>{{"Section A", 21.0, 2.0, 14.85, 0.0},
                                          {"Plan 2", 20.0, 12.85, 4.1, -1.5707963267948966}};
        const auto& instances = sheet["Instances"];
        ASSERT_EQ(instances.Size(), expected.size());
        for (rapidjson::SizeType i = 0; i < instances.Size(); ++i) {
            const auto& d = instances[i];
            SCOPED_TRACE(expected[i].name);
            EXPECT_STREQ(d["ViewName"].GetString(), expected[i].name);
            EXPECT_NEAR(d["Scale"].GetDouble(), 29.7, 1e-9);
            EXPECT_NEAR(d["Position"]["X"].GetDouble(), expected[i].x, 1e-9);
            EXPECT_NEAR(d["Position"]["Y"].GetDouble(), expected[i].y, 1e-9);
            EXPECT_NEAR(d["Position"]["Z"].GetDouble(), expected[i].z, 1e-9);
            EXPECT_NEAR(d["Rotation"]["X"].GetDouble(), expected[i].rotX, 1e-9);
            EXPECT_NEAR(d["Rotation"]["Y"].GetDouble(), 0.0, 1e-9);
            EXPECT_NEAR(d["Rotation"]["Z"].GetDouble(), 0.0, 1e-9);
            EXPECT_EQ(d["CropBoxSize"]["X"].GetDouble(), 0.0);
            EXPECT_FALSE(d["IsClippingPlaneInverted"].GetBool());
            EXPECT_FALSE(d["IsDefault"].GetBool());
        }
        // Only the first instance's ViewUniqueId is checked, against the drawing guid stored by
        // Build.
        if (first)
            EXPECT_EQ(instances[0]["ViewUniqueId"].GetString(), drawingPlan.ToUniString().ToUtf8());
        else
            EXPECT_EQ(instances[0]["ViewUniqueId"].GetString(),
                      drawingSection.ToUniString().ToUtf8());
    }

    // Installed in SetUp; Waits reads the scripts of its main palette.
    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
    GS::Guid view3d, layoutA, layoutB, drawingPlan, drawingSection;
};

}  // namespace vessik::bridgetest
