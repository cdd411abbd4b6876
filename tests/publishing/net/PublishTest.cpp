// A whole publication through the export pages' functions against the stand-in cloud over TLS:
// the IFC model, the folder move, one sheet per layout with its section definitions and PDF, the
// progress polls, the final statuses, the reports and the export folder left empty.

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
#include "Exporter/RawExporter.hpp"
#include "Host/HostLog.hpp"
#include "Host/LayoutBook.hpp"
#include "Host/Model.hpp"
#include "PageObject/BridgePageFunctions.hpp"
#include "Web/PublishingPageFunctions.hpp"
#include "Web/WebInteractions.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::services::RawExporter;
namespace WebInteractions = mirlec::services::RawExporterns::Web::WebInteractions;

constexpr const char* Hub = "hub-north";
constexpr const char* ProjectPath = "/v3/hubs/hub-north/projects/101";

struct Sketch {
    vhost::DrawingSchedule first;   // the plan drawing on A-01
    vhost::DrawingSchedule second;  // the section drawing on A-02
    vhost::DrawingSchedule third;   // a second plan drawing on A-02
    bool sameLayoutNames = false;   // A-02 gets A-01's number and name
};

struct Variant {
    const char* name;
    std::string request;  // with $IFC, $A01, $A02 for the guids
    Sketch sketch;
    std::function<void(cloud::CloudServer&)> arrange;
    int polls;
    std::vector<std::string> statuses;  // "name|extension|progress"
    std::vector<std::string> sent;      // method and path of every write, in order
    std::vector<std::string> reports;
};

class PublishTest : public PageCloudTest, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        RawExporter::ResetForTesting();
        WebInteractions::ResetPublicationForTesting();
        mirlec::controllers::PageFunctionTable::Compose(
            {mirlec::controllers::BridgePageFunctions(), mirlec::publishing::PageFunctions()});
        object = mirlec::controllers::BrowserCallbacksJS::GenerateCBObject("2.1.3", &window);
        mirlec::controllers::IWindowManager::Install(manager);
        Choose(Hub, 101);
        ASSERT_TRUE(State()->Active().has_value());
    }

    void TearDown() override {
        RawExporter::ResetForTesting();
        WebInteractions::ResetPublicationForTesting();
        PageCloudTest::TearDown();
    }

    vhost::Model& Project() { return TheHost().GetModel(); }

    // A perspective view, a story plan, a section with its marker, and two layouts.
    void Build(const Sketch& sketch) {
        Project().SetIfcTranslators({"Coordination View 2.0", "General Export"});
        Project().GetSettings().SetFile(IO::Location(Root() / "Projects" / "Library.pln"));
        Project().GetSettings().SetStories({{0, 0.0, "Ground"}, {1, 3.0, "First"}});
        view3d = vhost::AddView(Project(), API_PerspectiveNavItem, "North");
        const GS::Guid plan = vhost::AddView(Project(), API_StoryNavItem, "First Floor", "", 1);
        const GS::Guid section = vhost::AddView(Project(), API_SectionNavItem, "Section A", "S-1");
        layoutA = vhost::AddLayout(Project(), {"Ground Floor", "A-01"});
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
        vhost::DrawingData secondPlan = planDrawing;
        secondPlan.name = "Plan 2";
        secondPlan.schedule = sketch.third;
        vhost::AddDrawing(Project(), layoutB, secondPlan);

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

    int Waits() const {
        int count = 0;
        for (const std::string& script : manager->mainPalette->scripts)
            count += script == "exp_WaitForPublication();" ? 1 : 0;
        return count;
    }

    std::vector<std::string> Statuses() {
        std::vector<std::string> statuses;
        const rapidjson::Document items = Json("exp_GetExportStatus");
        EXPECT_TRUE(items.IsArray());
        for (const auto& item : items.GetArray())
            statuses.push_back(std::string(item["Name"].GetString()) + "|" +
                               item["Extension"].GetString() + "|" + item["Progress"].GetString());
        return statuses;
    }

    std::vector<cloud::LoggedRequest> Writes() const {
        std::vector<cloud::LoggedRequest> writes;
        for (const auto& request : cloud->Requests())
            if (request.method != "GET") writes.push_back(request);
        return writes;
    }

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
        const bool first = unique == layoutA.ToUniString().ToUtf8();
        EXPECT_TRUE(first || unique == layoutB.ToUniString().ToUtf8());
        struct Expected {
            const char* name;
            double x, y, z;
            double rotX;
        };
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
        if (first)
            EXPECT_EQ(instances[0]["ViewUniqueId"].GetString(), drawingPlan.ToUniString().ToUtf8());
        else
            EXPECT_EQ(instances[0]["ViewUniqueId"].GetString(),
                      drawingSection.ToUniString().ToUtf8());
    }

    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
    GS::Guid view3d, layoutA, layoutB, drawingPlan, drawingSection;
};

const std::string Ifc = R"("IfcId":"$IFC","TranslatorId":"General Export")";
const std::string BothLayouts = R"("Pdfs":["$A01","$A02"])";
const std::vector<std::string> AllSynchronised = {"North|.ifc|Synchronised",
                                                  "A-01 Ground Floor|.pdf|Synchronised",
                                                  "A-02 Sections|.pdf|Synchronised"};
const std::vector<std::string> NewModelWrites = {std::string("POST ") + ProjectPath + "/Models",
                                                 std::string("POST ") + ProjectPath + "/sheets",
                                                 std::string("POST ") + ProjectPath + "/sheets"};

Variant Plain(const char* name, std::string request, int polls,
              std::vector<std::string> statuses = AllSynchronised,
              std::vector<std::string> sent = NewModelWrites,
              std::vector<std::string> reports = {}) {
    return {name,
            std::move(request),
            {},
            nullptr,
            polls,
            std::move(statuses),
            std::move(sent),
            std::move(reports)};
}

const Variant Variants[] = {
    {"NewModelIntoFolder",
     "{" + Ifc + R"(,"ModelName":"Tower","TargetFolderId":4,"Disciplines":[1],)" + BothLayouts +
         "}",
     {},
     nullptr,
     1,
     AllSynchronised,
     {std::string("POST ") + ProjectPath + "/Models",
      std::string("PUT ") + ProjectPath + "/models/404",
      std::string("POST ") + ProjectPath + "/sheets",
      std::string("POST ") + ProjectPath + "/sheets"},
     {}},
    Plain("NewRevision",
          "{" + Ifc + R"(,"ModelName":"Library-ARC.ifc","RevisionId":401,)" + BothLayouts + "}", 1,
          AllSynchronised,
          {std::string("POST ") + ProjectPath + "/Models/401/Revisions",
           std::string("POST ") + ProjectPath + "/sheets",
           std::string("POST ") + ProjectPath + "/sheets"}),
    {"ModelRefused",
     "{" + Ifc + R"(,"ModelName":"Tower","TargetFolderId":4,)" + BothLayouts + "}",
     {},
     [](cloud::CloudServer& c) {
         c.Misbehave({"POST", "/v3/hubs/hub-north/projects/101/Models", {}},
                     cloud::Misbehaviour::WithStatus(500, R"({"Message":"no"})"));
     },
     1,
     {"North|.ifc|Upload failed", "A-01 Ground Floor|.pdf|Synchronised",
      "A-02 Sections|.pdf|Synchronised"},
     NewModelWrites,
     {"failed to upload ifc"}},
    {"SheetRefused",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {},
     [](cloud::CloudServer& c) {
         c.Misbehave({"POST", "/v3/hubs/hub-north/projects/101/sheets", {}},
                     cloud::Misbehaviour::WithStatus(400, R"({"Message":"bad sheet"})"));
     },
     1,
     {"North|.ifc|Synchronised", "A-01 Ground Floor|.pdf|Upload failed",
      "A-02 Sections|.pdf|Synchronised"},
     NewModelWrites,
     {"failed to upload pdf"}},
    {"PdfSaveError",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {},
     [](cloud::CloudServer&) {
         vhost::InjectFailure("ACAPI_ProjectOperation_Save:pdf", -2130312312);
     },
     1,
     {"North|.ifc|Synchronised", "A-01 Ground Floor|.pdf|Failed",
      "A-02 Sections|.pdf|Synchronised"},
     {std::string("POST ") + ProjectPath + "/Models",
      std::string("POST ") + ProjectPath + "/sheets"},
     {"Error in APIDo_SaveID (pdf): -2130312312", "failed to generate pdf"}},
    Plain("NothingChosen", "{}", 1, {}, {}),
    Plain("UnknownTranslator",
          R"({"IfcId":"$IFC","TranslatorId":"Nope","ModelName":"Tower.ifc",)" + BothLayouts + "}",
          1),
    {"DuplicateLayoutNames",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {{}, {}, {}, true},
     nullptr,
     1,
     {"North|.ifc|Synchronised", "A-01 Ground Floor|.pdf|Synchronised",
      "A-01 Ground Floor|.pdf|Synchronised"},
     NewModelWrites,
     {}},
    // Nothing is ever up to date: the first poll raises the stall count past 10.
    {"NeverUpToDateTwoPolls",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {{-1}, {-1}, {-1}},
     nullptr,
     2,
     AllSynchronised,
     NewModelWrites,
     {}},
    // One drawing up to date at once, one never: the count changes once, then 11 still polls.
    {"OneStuckThirteenPolls",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {{1}, {-1}, {1}},
     nullptr,
     13,
     AllSynchronised,
     NewModelWrites,
     {}},
    // The count changes at the first poll and again at the seventh (look 8); then 11 still
    // polls and the nineteenth ends the waiting.
    {"ChangingCount",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {{1}, {8}, {-1}},
     nullptr,
     19,
     AllSynchronised,
     NewModelWrites,
     {}},
    // Everything up to date by the third look: the poll that sees it ends the waiting.
    {"UpToDateAtThirdPoll",
     "{" + Ifc + R"(,"ModelName":"Tower",)" + BothLayouts + "}",
     {{1}, {4}, {1}},
     nullptr,
     3,
     AllSynchronised,
     NewModelWrites,
     {}},
};

TEST_P(PublishTest, PublishesAndReportsEveryItem) {
    const Variant& v = GetParam();
    Build(v.sketch);
    if (v.arrange) v.arrange(*cloud);
    vhost::ClearAllRecorded();
    cloud->ClearRequests();

    EXPECT_EQ(PublishAndPoll(Expand(v.request)), v.polls);
    // The final step ran once and showed the overview.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 7", "reload 9", "show 9"}));
    EXPECT_EQ(Call("exp_ProgressUpdate"), "\"true\"");
    Loop().RunUntilIdle();
    EXPECT_EQ(manager->calls.size(), 3u);

    EXPECT_EQ(Statuses(), v.statuses);
    EXPECT_EQ(Reports(), v.reports);

    std::vector<std::string> sent;
    const std::vector<cloud::LoggedRequest> writes = Writes();
    for (const auto& request : writes) sent.push_back(request.method + " " + request.path);
    EXPECT_EQ(sent, v.sent);
    // The display names go to the service unchanged; a layout whose PDF failed sends nothing.
    std::vector<std::string> expectedSheets;
    for (const std::string& status : v.statuses)
        if (status.find("|.pdf|") != std::string::npos && !status.ends_with("|Failed"))
            expectedSheets.push_back(status.substr(0, status.find('|')) + ".pdf");
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count_if(writes.begin(), writes.end(),
                                [](const auto& r) { return r.path.ends_with("/sheets"); })),
              expectedSheets.size());

    int sheets = 0;
    for (const auto& request : writes) {
        if (request.path.ends_with("/Models") || request.path.ends_with("/Revisions")) {
            const cloud::MultipartPart* file = FilePart(request, "disciplines_definition");
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->filename.value_or("").ends_with(".ifc"));
            EXPECT_NE(file->body.find("ISO-10303-21"), std::string_view::npos);
        } else if (request.method == "PUT") {
            EXPECT_EQ(request.body, R"({"FolderId": 4})");
        } else if (request.path.ends_with("/sheets")) {
            ++sheets;
            const cloud::MultipartPart* file = FilePart(request, "sheetInformation");
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->body.starts_with("%PDF"));
            EXPECT_TRUE(PdfChecks(file->body));
            EXPECT_EQ(file->filename.value_or(""), expectedSheets.at(sheets - 1));
            CheckSectionDefinitions(request);
        }
    }

    // Only the publication's own folder, private, and empty at the end.
    const auto exporter = RawExporter::GetInstance();
    const std::filesystem::path folder = exporter->ExportFolder().ToStdPath();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(vhost::Recorded("process").back(), "close");
}

INSTANTIATE_TEST_SUITE_P(Variants, PublishTest, ::testing::ValuesIn(Variants),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vessik::bridgetest
