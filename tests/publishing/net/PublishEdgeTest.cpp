// Publications that meet a missing piece: no translator, a vanished view, no model name, no
// active project, a vanished file, no export folder; the polls before any publication; the lists
// the "Export" page offers; the database and the translator handles after a publication; a
// second publication in the same session.

#include <filesystem>
#include <string>
#include <vector>

#include "ACAPI/Database.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/FileSystem.hpp"
#include "PublishCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

// JSON fragment that asks for both layouts' PDFs. Expand turns $A01 and $A02 into the layouts'
// guids. It is spliced in last, so every request built with it puts a comma before it and a
// closing brace after it.
const std::string BothPdfs = R"("Pdfs":["$A01","$A02"])";
// Statuses expected when only the two sheets publish, in the "name|extension|progress" form. A
// sheet's name is its layout number, a space, then its layout name.
const std::vector<std::string> SheetsOnly = {"A-01 Ground Floor|.pdf|Synchronised",
                                             "A-02 Sections|.pdf|Synchronised"};

// Lists each logged write as "METHOD path" in the order it was logged, so one comparison checks
// the methods, the targets, their count and their order.
std::vector<std::string> WritePaths(const std::vector<cloud::LoggedRequest>& writes) {
    std::vector<std::string> paths;
    for (const auto& request : writes) paths.push_back(request.method + " " + request.path);
    return paths;
}

// Polling before any publication must not start one. It answers the quoted text "false", leaves
// the loop nothing to run, and leaves every recorder empty.
TEST_F(PublishCloudTest, APollBeforeAnyPublicationAnswersFalseAndPostsNothing) {
    Build({});
    vhost::ClearAllRecorded();
    // exp_ProgressUpdate answers a JSON string, hence the inner quotes. exp_Publish answers a bare
    // boolean.
    EXPECT_EQ(Call("exp_ProgressUpdate"), "\"false\"");
    EXPECT_EQ(Loop().RunUntilIdle(), 0u);
    EXPECT_TRUE(manager->mainPalette->scripts.empty());
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(vhost::Recorded("process").empty());
    // With nothing published, the status list is an empty array wrapped in a string.
    EXPECT_EQ(Call("exp_GetExportStatus"), "\"[]\"");
}

TEST_F(PublishCloudTest, WithoutTranslatorsTheIfcIsSkippedAndTheSheetsGoOn) {
    Build({});
    // With an empty translator list, the page is offered an empty array before anything is
    // published.
    Project().SetIfcTranslators({});
    EXPECT_EQ(Call("exp_GetTranslators"), "\"[]\"");
    vhost::ClearAllRecorded();
    cloud->ClearRequests();
    // One poll is enough. The missing translator drops only the IFC, so it yields exactly one
    // report and no write to /Models.
    EXPECT_EQ(PublishAndPoll(Expand(R"({"IfcId":"$IFC","ModelName":"Tower",)" + BothPdfs + "}")),
              1);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"no IFC translator to export with"}));
    EXPECT_EQ(Statuses(), SheetsOnly);
    // Only the two sheet POSTs reach the cloud. No model POST is made for the skipped IFC.
    EXPECT_EQ(WritePaths(Writes()),
              (std::vector<std::string>{std::string("POST ") + ProjectPath + "/sheets",
                                        std::string("POST ") + ProjectPath + "/sheets"}));
}

TEST_F(PublishCloudTest, AViewThatNoLongerExistsIsReportedNotReplacedByTheOpenOne) {
    Build({});
    vhost::ClearAllRecorded();
    cloud->ClearRequests();
    // This literal guid is used as written, not through a $ placeholder, so it names no view in
    // the built project.
    const std::string request =
        R"({"IfcId":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","ModelName":"Tower",)" + BothPdfs + "}";
    EXPECT_EQ(PublishAndPoll(Expand(request)), 1);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"the view to export as IFC no longer exists"}));
    // The open 3D view is not saved as IFC in place of the missing one. No recorded save starts
    // with "ifc".
    for (const std::string& saved : vhost::Recorded("save")) EXPECT_FALSE(saved.starts_with("ifc"));
    EXPECT_EQ(Statuses(), SheetsOnly);
}

TEST_F(PublishCloudTest, AnAbsentModelNameFallsBackToTheProposedOne) {
    Build({});
    // The proposed model name is derived from the project file's name, as the case test further on
    // shows.
    EXPECT_EQ(Call("exp_GetModelName"), R"("{\"ModelName\":\"Library.ifc\"}")");
    cloud->ClearRequests();
    // A request with only IfcId carries no ModelName and no Pdfs, so exactly one write is
    // expected.
    EXPECT_EQ(PublishAndPoll(Expand(R"({"IfcId":"$IFC"})")), 1);
    const std::vector<cloud::LoggedRequest> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].path, std::string(ProjectPath) + "/Models");
    bool named = false;
    // The model's file part carries the proposed name. Its status still uses the view's name,
    // "North", not the model name.
    for (const auto& part : writes[0].parts)
        named = named || part.filename.value_or("") == "Library.ifc";
    EXPECT_TRUE(named);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"North|.ifc|Synchronised"}));
}

TEST_F(PublishCloudTest, WithoutAnActiveProjectNothingIsSentAndEveryUploadFails) {
    Build({});
    // With no active project, no revisions are listed. The model name is still proposed, because
    // it comes from the project file and not from the cloud.
    State()->ActiveProject.reset();
    cloud->ClearRequests();
    EXPECT_EQ(Call("exp_GetRevisions"), "\"[]\"");
    EXPECT_EQ(Call("exp_GetModelName"), R"("{\"ModelName\":\"Library.ifc\"}")");
    vhost::ClearAllRecorded();
    EXPECT_EQ(PublishAndPoll(Expand(R"({"IfcId":"$IFC","ModelName":"Tower",)" + BothPdfs + "}")),
              1);
    // Nothing reaches the cloud, yet every chosen item ends as "Upload failed" with one report
    // each. The order is the IFC first, then the PDFs in request order.
    EXPECT_TRUE(cloud->Requests().empty());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"North|.ifc|Upload failed",
                                                    "A-01 Ground Floor|.pdf|Upload failed",
                                                    "A-02 Sections|.pdf|Upload failed"}));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"failed to upload ifc", "failed to upload pdf",
                                                   "failed to upload pdf"}));
}

TEST_F(PublishCloudTest, AFileGoneBeforeItsUploadSendsNothing) {
    Build({{-1}, {-1}, {-1}});
    cloud->ClearRequests();
    // Only the IFC is asked for. The loop run that follows writes it before any poll.
    EXPECT_EQ(Call("exp_Publish", Text(Expand(R"({"IfcId":"$IFC","ModelName":"Tower"})").c_str())),
              "true");
    Loop().RunUntilIdle();
    // The IFC file is written; take it away before the final step reads it.
    const std::filesystem::path folder =
        Publication::Current()->Exporter().ExportFolder().ToStdPath();
    // Exactly one file is present, the IFC, because no PDFs were requested. Removing it leaves the
    // final step nothing to read.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
    // This poll runs the final step. Because the file is gone, nothing is written and the IFC is
    // marked failed.
    EXPECT_EQ(Call("exp_ProgressUpdate"), "\"true\"");
    Loop().RunUntilIdle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"North|.ifc|Upload failed"}));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"failed to upload ifc"}));
}

TEST_F(PublishCloudTest, WithoutAnExportFolderThePublicationStopsBeforeWritingAnything) {
    Build({});
    // A file where the temporary folder should be: no folder can be made in it.
    IO::Location temporary;
    // The temporary folder is deleted and a plain file is put at its path, so the export folder
    // cannot be created inside it.
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::TemporaryFolder, &temporary),
              NoError);
    std::filesystem::remove_all(temporary.ToStdPath());
    std::ofstream(temporary.ToStdPath()) << "not a folder";
    vhost::ClearAllRecorded();
    cloud->ClearRequests();
    // Publishing is refused at once with a bare false. The process window is opened and then
    // closed, and no save, page script, manager call or request follows.
    EXPECT_EQ(
        Call("exp_Publish",
             Text(Expand(R"({"IfcId":"$IFC","ModelName":"Tower",)" + BothPdfs + "}").c_str())),
        "false");
    Loop().RunUntilIdle();
    EXPECT_EQ(Reports(), (std::vector<std::string>{"failed to create the export folder"}));
    EXPECT_TRUE(vhost::Recorded("save").empty());
    EXPECT_EQ(vhost::Recorded("process").back(), "close");
    EXPECT_TRUE(manager->mainPalette->scripts.empty());
    EXPECT_EQ(Call("exp_ProgressUpdate"), "\"false\"");
    Loop().RunUntilIdle();
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(cloud->Requests().empty());
}

// Text that gives no request publishes nothing, however often the page sends it: no process
// window, no file, no window closed, no wait, nothing sent, and no publication to poll.
TEST_F(PublishCloudTest, AnUnreadableRequestStartsNoPublication) {
    Build({});
    vhost::ClearAllRecorded();
    cloud->ClearRequests();
    for (const GS::Ref<JS::Base>& request :
         {Text("{not json"), Text("{not json"), Text(""), Text(R"(["$IFC"])"), Number(66)}) {
        SCOPED_TRACE(JS::Describe(request));
        EXPECT_EQ(Call("exp_Publish", request), "false");
    }
    Loop().RunUntilIdle();
    EXPECT_TRUE(Reports().empty());
    // Each refusal leaves one debug entry, five in all, and no user-facing report.
    EXPECT_EQ(Debug().size(), 5u);
    EXPECT_TRUE(vhost::Recorded("process").empty());
    EXPECT_FALSE(Project().GetProcessWindow().open);
    EXPECT_TRUE(vhost::Recorded("save").empty());
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(manager->mainPalette->scripts.empty());
    EXPECT_EQ(Call("exp_ProgressUpdate"), "\"false\"");
    EXPECT_EQ(Loop().RunUntilIdle(), 0u);
    EXPECT_TRUE(cloud->Requests().empty());
    EXPECT_EQ(Call("exp_GetExportStatus"), "\"[]\"");
}

TEST_F(PublishCloudTest, TheDatabaseAndTheTranslatorHandlesAreLeftAsTheyWere) {
    // With this sketch, the wait for the layouts' drawings ends at the second poll, as the
    // expected count of 2 shows.
    Build({{1}, {3}, {1}});
    API_DatabaseInfo before{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&before), NoError);
    // Live handles are counted before any listing or publication. They are compared only after the
    // publication is reset and its exporter released.
    const Int64 handles = BMGetLiveHandleCount();

    ASSERT_TRUE(Json("exp_GetPdfViewsToExport").IsArray());
    // The layouts' windows come to the front while their PDFs are written; the database that
    // was current is current again afterwards.
    EXPECT_EQ(PublishAndPoll(Expand(R"({"ModelName":"Tower",)" + BothPdfs + "}")), 2);
    API_DatabaseInfo after{};
    ASSERT_EQ(ACAPI_Database_GetCurrentDatabase(&after), NoError);
    EXPECT_EQ(after.typeID, before.typeID);
    EXPECT_EQ(after.databaseUnId, before.databaseUnId);

    // The translator the IFC export used is released with the exporter.
    manager->mainPalette->scripts.clear();
    EXPECT_EQ(PublishAndPoll(Expand(R"({"IfcId":"$IFC","ModelName":"Tower"})")), 1);
    // Dropping the current publication releases its exporter and the IFC translator handle it
    // held. Only then can the count match the one taken at the start.
    WebInteractions::ResetPublicationForTesting();
    EXPECT_EQ(BMGetLiveHandleCount(), handles);
}

TEST_F(PublishCloudTest, TheExportPageListsViewsLayoutsAndModels) {
    Build({});
    // An axonometric view before the perspective one in the navigator: perspectives come first.
    const GS::Guid axon = vhost::AddView(Project(), API_AxonometryNavItem, "Axo");
    const GS::Guid folder = vhost::AddView(Project(), API_FolderNavItem, "Folder");
    const GS::Guid nested =
        vhost::AddView(Project(), API_PerspectiveNavItem, "Nested", "", 0, GS::Guid(), folder);
    const rapidjson::Document views = Json("exp_GetIfcViewsToExport");
    ASSERT_TRUE(views.IsArray());
    std::vector<std::string> ids;
    for (const auto& view : views.GetArray()) ids.push_back(view["Id"].GetString());
    EXPECT_EQ(
        ids, (std::vector<std::string>{view3d.ToUniString().ToUtf8(), nested.ToUniString().ToUtf8(),
                                       axon.ToUniString().ToUtf8()}));

    // A layout whose only drawing has lost its view, and one without a database, are not offered.
    const GS::Guid lost = vhost::AddLayout(Project(), {"Lost", "A-03"});
    vhost::DrawingData unlinked;
    unlinked.name = "Gone";
    unlinked.sourceStatus = 0;
    vhost::AddDrawing(Project(), lost, unlinked);
    vhost::LayoutSpec empty{"Empty", "A-04"};
    empty.withDatabase = false;
    vhost::AddLayout(Project(), empty);
    EXPECT_EQ(Call("exp_GetPdfViewsToExport"),
              "\"[{\\\"Id\\\":\\\"" + layoutA.ToUniString().ToUtf8() +
                  "\\\",\\\"Name\\\":\\\"Ground Floor\\\"},{\\\"Id\\\":\\\"" +
                  layoutB.ToUniString().ToUtf8() + "\\\",\\\"Name\\\":\\\"Sections\\\"}]\"");
    // When the navigator set cannot be read, the page gets the single entry shown instead of the
    // layouts.
    vhost::InjectFailure("ACAPI_Navigator_GetNavigatorSet", APIERR_GENERAL);
    EXPECT_EQ(Call("exp_GetPdfViewsToExport"), R"("[{\"Id\":\"PDFGUID1\",\"Name\":\"pdf  1\"}]")");

    // The cloud project holds two models. The first is 401, Library-ARC.ifc, with a LastUpdated
    // field.
    const rapidjson::Document models = Json("exp_GetRevisions");
    ASSERT_TRUE(models.IsArray());
    ASSERT_EQ(models.Size(), 2u);
    EXPECT_EQ(models[0]["Id"].GetInt(), 401);
    EXPECT_STREQ(models[0]["Name"].GetString(), "Library-ARC.ifc");
    EXPECT_TRUE(models[0].HasMember("LastUpdated"));

    // The project file's name matches a model's name but for letter case.
    Project().GetSettings().SetFile(IO::Location(Root() / "Projects" / "library-arc.pln"));
    EXPECT_EQ(Call("exp_GetModelName"),
              R"("{\"ModelName\":\"library-arc.ifc\",\"RevisionId\":401}")");
}

TEST_F(PublishCloudTest, TheStatusListsEachFileWithExtensionProgressAndName) {
    Build({});
    // In each status object, Extension comes first, then Progress, then Name. Items appear in
    // publishing order: the IFC, then the PDF.
    PublishAndPoll(Expand(R"({"IfcId":"$IFC","ModelName":"Tower","Pdfs":["$A01"]})"));
    EXPECT_EQ(
        Call("exp_GetExportStatus"),
        R"("[{\"Extension\":\".ifc\",\"Progress\":\"Synchronised\",\"Name\":\"North\"},)"
        R"({\"Extension\":\".pdf\",\"Progress\":\"Synchronised\",\"Name\":\"A-01 Ground Floor\"}]")");
}

TEST_F(PublishCloudTest, ASecondPublicationInTheSessionUploadsAsTheFirstDid) {
    Build({});
    // The same request is built once and sent in both rounds.
    const std::string request = Expand(R"({"IfcId":"$IFC","ModelName":"Tower",)" + BothPdfs + "}");
    const std::vector<std::string> uploads = {std::string("POST ") + ProjectPath + "/Models",
                                              std::string("POST ") + ProjectPath + "/sheets",
                                              std::string("POST ") + ProjectPath + "/sheets"};
    // Each round clears the palette scripts and the logged requests, so its writes are compared on
    // their own. The second round must again POST a new model, not a revision.
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        manager->mainPalette->scripts.clear();
        cloud->ClearRequests();
        EXPECT_EQ(PublishAndPoll(request), 1);
        EXPECT_EQ(WritePaths(Writes()), uploads);
        EXPECT_EQ(Statuses(), (std::vector<std::string>{"North|.ifc|Synchronised",
                                                        "A-01 Ground Floor|.pdf|Synchronised",
                                                        "A-02 Sections|.pdf|Synchronised"}));
    }
}

TEST_F(PublishCloudTest, LongNamesAreCutOnDiskAndGoToTheServiceWhole) {
    Build({});
    // Longer than any disk takes for one name: uncut, neither file could be written.
    const std::string viewName(300, 'V');
    const std::string layoutName(300, 'L');
    const GS::Guid view = vhost::AddView(Project(), API_PerspectiveNavItem, viewName.c_str());
    const GS::Guid layout = vhost::AddLayout(Project(), {layoutName.c_str(), "A-03"});
    vhost::ClearAllRecorded();
    cloud->ClearRequests();
    EXPECT_EQ(PublishAndPoll(R"({"IfcId":")" + view.ToUniString().ToUtf8() +
                             R"(","ModelName":"Tower","Pdfs":[")" + layout.ToUniString().ToUtf8() +
                             R"("]})"),
              1);
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    EXPECT_EQ(Statuses(), (std::vector<std::string>{viewName + "|.ifc|Synchronised",
                                                    "A-03 " + layoutName + "|.pdf|Synchronised"}));
    const std::vector<cloud::LoggedRequest> writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    // The model's write comes first, so the sheet is the second write.
    const cloud::MultipartPart* sheet = FilePart(writes[1], "sheetInformation");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->filename.value_or(""), "A-03 " + layoutName + ".pdf");
    EXPECT_TRUE(sheet->body.starts_with("%PDF"));
}

TEST_F(PublishCloudTest, AnUnknownTranslatorNameUsesTheHostsFirstTranslator) {
    Build({});
    vhost::ClearAllRecorded();
    // Three requests are tried: an unknown translator name, no name at all, and a name the host
    // knows. The first two both fall back to the host's first translator.
    for (const char* request :
         {R"({"IfcId":"$IFC","TranslatorId":"Nope","ModelName":"T"})",
          R"({"IfcId":"$IFC","ModelName":"T"})",
          R"({"IfcId":"$IFC","TranslatorId":"General Export","ModelName":"T"})"}) {
        manager->mainPalette->scripts.clear();
        EXPECT_EQ(PublishAndPoll(Expand(request)), 1);
    }
    const std::vector<std::string> saves = vhost::Recorded("save");
    // No PDFs are requested, so each publication records exactly one save, the IFC.
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_TRUE(saves[0].ends_with("translator \"Coordination View 2.0\""));
    EXPECT_TRUE(saves[1].ends_with("translator \"Coordination View 2.0\""));
    EXPECT_TRUE(saves[2].ends_with("translator \"General Export\""));
}

TEST_F(PublishCloudTest, TheProcessWindowFollowsThePhasesInOrder) {
    Build({});
    vhost::ClearAllRecorded();
    EXPECT_EQ(PublishAndPoll(Expand(R"({"IfcId":"$IFC","ModelName":"Tower","Pdfs":["$A01"]})")), 1);
    // The phases follow in a fixed order: IFC, layouts, PDFs, upload. Each phase opens with its
    // maximum before its values, and the window is closed last.
    EXPECT_EQ(vhost::Recorded("process"),
              (std::vector<std::string>{
                  "open Pellaro Exporter phases 5", "phase Exporting IFC max 2", "value 1",
                  "value 2", "phase Prepare layouts max 2", "value 1", "phase Exporting pdfs max 2",
                  "value 1", "phase Uploading onto Pellaro max 3", "value 1", "value 2", "close"}));
}

}  // namespace
}  // namespace vessik::bridgetest
