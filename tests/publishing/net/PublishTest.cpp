// A whole publication through the export pages' functions against the stand-in cloud over TLS:
// the IFC model, the folder move, one sheet per layout with its section definitions and PDF, the
// progress polls, the final statuses, the reports and the export folder left empty.

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"
#include "PublishCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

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

class PublishTest : public PublishCloudTest, public ::testing::WithParamInterface<Variant> {};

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

    // Only the publication's own folder, in the host's temporary folder under a name the host
    // made from its default base, private, and empty at the end.
    const std::filesystem::path folder =
        Publication::Current()->Exporter().ExportFolder().ToStdPath();
    IO::Location temporary;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::TemporaryFolder, &temporary),
              NoError);
    EXPECT_EQ(folder.parent_path(), temporary.ToStdPath());
    EXPECT_TRUE(folder.filename().string().starts_with(IO::Folder::DefaultBase.ToUtf8())) << folder;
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
