/*
 * Exercises the cloud service's write routes through the ServiceTest fixture's Call and Upload
 * helpers, checking each write by reading it back with later GETs. The tests cover issue creation,
 * update, bulk patch and archive, refused writes, comments, attachments, viewpoints, and models
 * with revisions, folders and sheets. Expected numbers such as issue number 5, ids 1001 to 1004
 * and a list of four issues rest on the project the fixture starts with. At reads a value from a
 * response body by JSON pointer and answers "<absent>" when the pointer finds nothing.
 */
#include "CloudTestSupport.hpp"

namespace vessik::cloud {
namespace {

using ServiceWrites = ServiceTest;

// Issues collection route under the fixture's project; the single-issue, history, comments,
// viewpoints and attachments routes below all append to it.
const std::string kIssues = kProject + "/Issues";

// Fields the body leaves out take the project's defaults, and ids in the body come back as full
// objects. The created issue must then read identically by id and count in the list total, the
// project's issue total and its history.
TEST_F(ServiceWrites, CreatedIssueTakesDefaultsAndShowsInLaterReads) {
    // The body gives only ids for the assignee, disciplines, teams, users and custom attribute;
    // the rows below check that the response resolves them into named objects.
    const CloudResponse created = Call("POST", kIssues, R"({
        "Title": "Handrail too low", "AssignedToUserId": 3, "Disciplines": [1, 3],
        "Confidentiality": {"TeamIds": [2]}, "NotifyList": {"TeamsToNotify": [1], "UsersToNotify": [2]},
        "CustomAttributes": [{"ProjectAttributeId": 2, "Value": "site visit"}],
        "DueDate": "2024-06-01T00:00:00Z"})");
    // ASSERT rather than EXPECT: without a 201 there is no Id to read, and every later step
    // depends on it.
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = At(created.body, "/Id");
    // Pairs a JSON pointer into the created body with the exact serialized JSON expected there, so
    // string values carry their quotes.
    struct Row {
        const char* pointer;
        const char* want;
    };
    // Number 5 follows the four issues already listed; Disciplines index 1 is the second requested
    // id, 3.
    const Row rows[] = {
        {"/Number", "5"},
        {"/ProjectId", "101"},
        {"/Author/Id", "1892"},  // the user signed in by default
        {"/AssignedTo/UserName", R"("zaha.hadid")"},
        {"/Status/Name", R"("Open")"},      // the project's default status
        {"/Priority/Name", R"("Normal")"},  // ...priority
        {"/Type/Name", R"("Question")"},    // ...type
        {"/Disciplines/1/Name", R"("MEP")"},
        {"/Confidentiality/Teams/0/Team/Id", "2"},
        {"/NotifyList/UsersToNotify/0/UserName", R"("gustave.eiffel")"},
        {"/CustomAttributes/0/TextValue", R"("site visit")"},
        {"/DueDate", R"("2024-06-01T00:00:00Z")"},
        {"/Viewpoints", "[]"},
    };
    // Streaming the pointer names the failing row.
    for (const Row& row : rows) EXPECT_EQ(At(created.body, row.pointer), row.want) << row.pointer;

    // Byte-for-byte equality: the single-issue read must serialize exactly as the create response
    // did.
    EXPECT_EQ(Call("GET", kIssues + "/" + id).body, created.body);
    // The list total comes from the JSON carried in the x-pagination header, not from the body;
    // the dereference expects the header to be present.
    EXPECT_EQ(At(*Call("GET", kIssues).Header("x-pagination"), "/TotalCount"), "5");
    EXPECT_EQ(At(Call("GET", kProject).body, "/TotalIssues"), "5");
    // For a freshly created issue, the first change set in its history is the creation.
    EXPECT_EQ(At(Call("GET", kIssues + "/" + id + "/History").body, "/ChangeSets/0/ChangeType"),
              R"("Created")");

    // Another signed-in user authors what that user's new tokens create.
    cloud_.SetSignedInUser(2);
    token_ = cloud_.MintAccessToken();
    // A title alone is enough to create; the author id follows the newly minted token, not
    // anything in the body.
    EXPECT_EQ(At(Call("POST", kIssues, R"({"Title":"Second"})").body, "/Author/Id"), "2");
}

// PUT changes only the fields it names, a closing status sets ClosingDate, and each change is
// recorded in the history. A bulk PATCH then applies one set of replace operations to two issues,
// and an archive hides one issue from the list without deleting it.
TEST_F(ServiceWrites, UpdatePatchAndArchiveChangeTheIssues) {
    const CloudResponse updated =
        Call("PUT", kIssues + "/1002", R"({"Title":"Fire door missing","StatusId":3})");
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(At(updated.body, "/Title"), R"("Fire door missing")");
    EXPECT_EQ(At(updated.body, "/Group"), R"("Design")");     // what the body leaves out stays
    EXPECT_NE(At(updated.body, "/ClosingDate"), "<absent>");  // the closed status
    // The update is change set 1 of issue 1002's history; its changes list the title before the
    // status, each with old value, new value and property name.
    const std::string history = Call("GET", kIssues + "/1002/History").body;
    EXPECT_EQ(
        At(history, "/ChangeSets/1/Changes/0"),
        R"({"NewValue":"Fire door missing","OldValue":"Missing fire door in stair core","Property":"Title"})");
    EXPECT_EQ(At(history, "/ChangeSets/1/Changes/1/Property"), R"("Status")");

    // LabelIds replaces the disciplines, which is why label 1 shows as Architecture; TeamIds
    // replaces the confidentiality teams. CustomAttributes sets one predefined value by id and one
    // text value.
    const CloudResponse patched = Call("PATCH", kIssues, R"({"IssueIds":[1001,1004],"Operations":[
        {"op":"replace","path":"/StatusId","value":2},
        {"op":"replace","path":"/LabelIds","value":[1]},
        {"op":"replace","path":"/TeamIds","value":[3]},
        {"op":"replace","path":"/DueDate","value":"2024-07-01T00:00:00Z"},
        {"op":"replace","path":"/CustomAttributes","value":[
            {"id":1,"type":"Predefined","Value":12},{"id":2,"type":"text","Value":"patched"}]}]})");
    ASSERT_EQ(patched.status, 200) << patched.body;
    // Both issues must show every replaced field, so a patch that reached only the first id fails
    // here.
    for (const char* id : {"1001", "1004"}) {
        const std::string issue = Call("GET", kIssues + "/" + id).body;
        EXPECT_EQ(At(issue, "/Status/Name"), R"("In progress")") << id;
        EXPECT_EQ(At(issue, "/Disciplines"), R"([{"Id":1,"Name":"Architecture"}])") << id;
        EXPECT_EQ(At(issue, "/Confidentiality/Teams/0/Team/Id"), "3") << id;
        EXPECT_EQ(At(issue, "/DueDate"), R"("2024-07-01T00:00:00Z")") << id;
        EXPECT_EQ(At(issue, "/CustomAttributes/0/PredefinedValues/0/Name"), R"("B-200")") << id;
        EXPECT_EQ(At(issue, "/CustomAttributes/1/TextValue"), R"("patched")") << id;
    }

    // The add-on's archive body, byte for byte.
    ASSERT_EQ(Call("PATCH", kIssues + "/1003", "{\n\"ArchiveIssue\":true\n}").status, 200);
    // After the archive the list drops from four issues to three and holds no object with Id 1003;
    // the trailing comma in the search keeps longer ids starting with 1003 from matching.
    const CloudResponse list = Call("GET", kIssues);
    EXPECT_EQ(At(*list.Header("x-pagination"), "/TotalCount"), "3");
    EXPECT_EQ(list.body.find("\"Id\":1003,"), std::string::npos);
    EXPECT_EQ(Call("GET", kIssues + "/1003").status, 200);  // archived, not gone
}

// Each row is a write the service must refuse with the given status. Afterwards issue 1001, the
// issue list and issue 1001's comments must read as before, so no refused write may change any
// state, not even part of it.
TEST_F(ServiceWrites, RefusedWritesChangeNothing) {
    struct Row {
        const char* method;
        std::string target;
        std::string body;
        int status;
    };
    // Rows cover malformed or empty JSON, an empty title, and unknown ids (status 99, discipline
    // 9, predefined value 99, viewpoint 1, folder 99). They also cover a string where a number is
    // wanted, an unknown group, an unparsable date, an unsupported patch op or path, a misnamed
    // archive flag, and a mentions value that is not an array. The PATCH naming 1001 with the
    // unknown 4242 must answer 404 and still leave 1001 untouched.
    const Row rows[] = {
        {"POST", kIssues, "not json", 400},
        {"POST", kIssues, "{}", 400},
        {"POST", kIssues, R"({"Title":""})", 400},
        {"POST", kIssues, R"({"Title":"x","StatusId":99})", 400},
        {"POST", kIssues, R"({"Title":"x","AssignedToUserId":"2"})", 400},
        {"POST", kIssues, R"({"Title":"x","Group":"Nope"})", 400},
        {"POST", kIssues, R"({"Title":"x","DueDate":"tomorrow"})", 400},
        {"POST", kIssues,
         R"({"Title":"x","CustomAttributes":[{"ProjectAttributeId":1,"ProjectAttributeValueIds":[99]}]})",
         400},
        {"PUT", kIssues + "/1001", R"({"Title":"changed","Disciplines":[9]})", 400},
        {"PUT", kIssues + "/1001", R"({"Title":"changed","ViewpointToDeleteId":[1]})", 400},
        {"PATCH", kIssues,
         R"({"IssueIds":[1001],"Operations":[{"op":"add","path":"/StatusId","value":1}]})", 400},
        {"PATCH", kIssues,
         R"({"IssueIds":[1001],"Operations":[{"op":"replace","path":"/Title","value":"x"}]})", 400},
        {"PATCH", kIssues,
         R"({"IssueIds":[1001,4242],"Operations":[{"op":"replace","path":"/StatusId","value":3}]})",
         404},
        {"PATCH", kIssues + "/1001", R"({"Archive":true})", 400},
        {"POST", kIssues + "/1001/Comments", R"({"Comment":""})", 400},
        {"POST", kIssues + "/1001/Comments", R"({"Comment":"x","MentionedUsers":3})", 400},
        {"PUT", kProject + "/models/401", R"({"FolderId": 99})", 404},
        {"POST", kIssues + "/1001/Viewpoints", "{}", 400},  // not multipart
    };
    // Snapshots taken before any refused write, compared once all rows have run.
    const std::string before = Call("GET", kIssues + "/1001").body;
    const std::string listBefore = Call("GET", kIssues).body;
    for (const Row& row : rows)
        EXPECT_EQ(Call(row.method, row.target, row.body).status, row.status)
            << row.method << " " << row.target << " " << row.body;
    EXPECT_EQ(Call("GET", kIssues + "/1001").body, before);
    EXPECT_EQ(Call("GET", kIssues).body, listBefore);
    // The comment row with the mentions error carries the text x, so its absence shows that row
    // stored nothing.
    EXPECT_EQ(Call("GET", kIssues + "/1001/Comments").body.find("\"Comment\":\"x\""),
              std::string::npos);
}

// Runs the same create, list, delete and delete-again sequence on an issue's comments and on a
// viewpoint's comments; a second DELETE of the same id must answer 404.
TEST_F(ServiceWrites, CommentsAreAddedAndDeletedOnIssuesAndViewpoints) {
    for (const std::string& comments :
         {kIssues + "/1001/Comments", kIssues + "/1001/Viewpoints/3002/Comments"}) {
        // Both iterations run identical assertions, so failures are labelled with the route under
        // test.
        SCOPED_TRACE(comments);
        const CloudResponse created =
            Call("POST", comments,
                 R"({"Comment":"Looks fine","MentionedUsers":[2],"MentionedTeams":[]})");
        ASSERT_EQ(created.status, 201) << created.body;
        // The author is the fixture's default signed-in user, as in the create test.
        EXPECT_EQ(At(created.body, "/Author/Id"), "1892");
        EXPECT_EQ(At(created.body, "/Comment"), R"("Looks fine")");
        const std::string id = At(created.body, "/Id");
        EXPECT_NE(Call("GET", comments).body.find("Looks fine"), std::string::npos);
        EXPECT_EQ(Call("DELETE", comments + "/" + id).status, 200);
        EXPECT_EQ(Call("GET", comments).body.find("Looks fine"), std::string::npos);
        EXPECT_EQ(Call("DELETE", comments + "/" + id).status, 404);
    }
}

// An uploaded attachment takes the part name as its Name, and its bytes are served unchanged with
// the uploaded content type. Deleting it empties the list and removes the stored file.
TEST_F(ServiceWrites, AttachmentUploadIsServedAndDeleted) {
    // The explicit length 29 keeps the embedded NUL and the boundary-like text inside the content;
    // the stored file must not be cut at either.
    const std::string bytes("%PDF-1.4\0\r\n--not a boundary\r\n", 29);
    // The add-on's attachment body: a line end first, the file name as the part name.
    const std::string body =
        "\r\n" + MultipartBody({{{{"Content-Disposition", "form-data; name=\"Site report.pdf\""},
                                  {"Content-Type", "application/pdf"}},
                                 bytes}});
    const CloudResponse created = Upload("POST", kIssues + "/1002/Attachments", body);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(At(created.body, "/Name"), R"("Site report.pdf")");
    const std::string url = At(created.body, "/Url");
    const std::string path = url.substr(url.find("/files/"), url.size() - url.find("/files/") - 1);
    // The stored file is fetched from the cloud server directly by its path.
    const CloudResponse file = cloud_.Call("GET", path);
    EXPECT_EQ(file.body, bytes);
    // Header answers an optional; comparing it with a string is true only when the header is
    // present and equal.
    EXPECT_EQ(file.Header("Content-Type"), "application/pdf");
    // The new attachment is issue 1002's only one, at index 0.
    EXPECT_EQ(At(Call("GET", kIssues + "/1002/Attachments").body, "/0/Id"),
              At(created.body, "/Id"));

    EXPECT_EQ(Call("DELETE", kIssues + "/1002/Attachments/" + At(created.body, "/Id")).status, 200);
    EXPECT_EQ(Call("GET", kIssues + "/1002/Attachments").body, "[]");
    // Deletion also removes the stored file, so its path now answers 404.
    EXPECT_EQ(cloud_.Call("GET", path).status, 404);
}

// A viewpoint upload takes a JSON part and an image part. The response carries ViewState with a
// summary instead of ViewpointViewState, shows ManualLocation as Pinpoint, and serves the image.
// The viewpoint becomes the issue's first and default one. A PUT with only a JSON part keeps the
// image and replaces the view, and an issue update with ViewpointToDeleteId removes the viewpoint.
TEST_F(ServiceWrites, ViewpointUploadsCreateReplaceAndDelete) {
    // Eight bytes of PNG signature followed by 12 bytes of text, 20 in all.
    const std::string png("\x89PNG\r\n\x1a\nnew-snapshot", 20);
    const std::string json =
        R"({"ViewType":"ThreeD","OrthogonalCamera":{"CameraPosition":{"X":1.0,"Y":2.0,"Z":3.0},)"
        R"("ViewToWorldScale":1.0},"ViewpointViewState":{"ClipMode":"None",)"
        R"("SelectedElements":[{"IfcGuid":"g"}]},"ViewName":"3D","ManualLocation":{"X":0.5,"Y":0.5,"Z":0.5}})";
    const FormPart jsonPart{{{"Content-Type", "application/json"},
                             {"Content-Disposition", "form-data; name=\"viewpointInput\""}},
                            json};
    const FormPart imagePart{
        {{"Content-Disposition", "form-data; name=\"viewpoint.png\"; filename=\"viewpoint.png\""},
         {"Content-Type", "image/png"}},
        png};

    const CloudResponse created =
        Upload("POST", kIssues + "/1003/Viewpoints", MultipartBody({jsonPart, imagePart}));
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = At(created.body, "/Id");
    EXPECT_EQ(At(created.body, "/IssueId"), "1003");
    EXPECT_EQ(At(created.body, "/ViewState/SelectedElements/0/IfcGuid"), R"("g")");
    EXPECT_EQ(At(created.body, "/ViewStateSummary/HasSelectedElements"), "true");
    EXPECT_EQ(At(created.body, "/Pinpoint/Position/X"), "0.5");
    EXPECT_EQ(At(created.body, "/ViewpointViewState"), "<absent>");
    // Same quote-stripping slice as in the attachment test.
    const std::string url = At(created.body, "/Image/Url");
    EXPECT_EQ(
        cloud_.Call("GET", url.substr(url.find("/files/"), url.size() - url.find("/files/") - 1))
            .body,
        png);
    const std::string issue = Call("GET", kIssues + "/1003").body;
    EXPECT_EQ(At(issue, "/Viewpoints/0/Id"), id);
    EXPECT_EQ(At(issue, "/DefaultViewpointId"), id);

    // A replacement without image keeps the picture and replaces the view.
    FormPart perspective = jsonPart;
    // Copies the JSON part's headers and swaps only its body, so the PUT sends a perspective
    // camera and no image part.
    perspective.body = R"({"ViewType":"ThreeD","PerspectiveCamera":{"FieldOfView":45.0}})";
    const CloudResponse replaced =
        Upload("PUT", kIssues + "/1003/Viewpoints/" + id, MultipartBody({perspective}));
    ASSERT_EQ(replaced.status, 200) << replaced.body;
    // The image URL is unchanged, but the orthogonal camera is gone: the view is replaced whole,
    // not merged.
    EXPECT_EQ(At(replaced.body, "/Image/Url"), url);
    EXPECT_EQ(At(replaced.body, "/OrthogonalCamera"), "<absent>");
    EXPECT_EQ(At(replaced.body, "/PerspectiveCamera/FieldOfView"), "45.0");

    // An issue update can delete it.
    ASSERT_EQ(Call("PUT", kIssues + "/1003", R"({"ViewpointToDeleteId":[)" + id + "]}").status,
              200);
    // Once deleted through the issue PUT, the viewpoint's own route answers 404.
    EXPECT_EQ(Call("GET", kIssues + "/1003/Viewpoints/" + id).status, 404);
}

// A model upload takes a disciplines definition part and the IFC file; the file name becomes the
// model Name, and the model starts at revision 1 in the folder the response names. A revision with
// only the file raises the revision number and keeps the disciplines. A PUT with FolderId moves
// the model, and sheets go up as sheet information plus a PDF. A model upload without a file part
// answers 400.
TEST_F(ServiceWrites, ModelsRevisionsFoldersAndSheets) {
    const std::string ifc = "ISO-10303-21;\nHEADER;\nENDSEC;\nEND-ISO-10303-21;\n";
    const FormPart disciplines{
        {{"Content-Type", "application/json"},
         {"Content-Disposition", "form-data; name=\"disciplines_definition\""}},
        R"({"LabelIds":[1,3]})"};
    const FormPart file{
        {{"Content-Type", "application/ifc"},
         {"Content-Disposition", "form-data; name=\"Pavilion.ifc\"; filename=\"Pavilion.ifc\""}},
        ifc};

    const CloudResponse created =
        Upload("POST", kProject + "/Models", MultipartBody({disciplines, file}));
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(At(created.body, "/Name"), R"("Pavilion.ifc")");
    EXPECT_EQ(At(created.body, "/CurrentRevisionNumber"), "1");
    EXPECT_EQ(At(created.body, "/Disciplines/1/Name"), R"("MEP")");
    EXPECT_EQ(At(created.body, "/Folder/Name"), R"("Architecture")");
    const std::string id = At(created.body, "/Id");

    const CloudResponse revision =
        Upload("POST", kProject + "/Models/" + id + "/Revisions", MultipartBody({file}));
    ASSERT_EQ(revision.status, 201) << revision.body;
    EXPECT_EQ(At(revision.body, "/CurrentRevisionNumber"), "2");
    EXPECT_EQ(At(revision.body, "/Disciplines/1/Name"), R"("MEP")");  // kept without a definition

    // The add-on's move body, with its blank after the colon.
    const CloudResponse moved = Call("PUT", kProject + "/models/" + id, "{\"FolderId\": 4}");
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(At(moved.body, "/Folder/Name"), R"("Archive")");
    // The model list shows the move too; the new model sits at index 2.
    EXPECT_EQ(At(Call("GET", kProject + "/Models").body, "/2/Folder/Id"), "4");

    // Reuses the disciplines part's headers; index 1 is its Content-Disposition, renamed to
    // sheetInformation, and the body becomes a JSON array of sheets.
    FormPart sheetInfo = disciplines;
    sheetInfo.headers[1].value = "form-data; name=\"sheetInformation\"";
    sheetInfo.body = R"([{"Name":"A-101","UniqueId":"layout-1"}])";
    // Index 0 of the file part's headers is its Content-Type, switched to PDF.
    FormPart pdf = file;
    pdf.headers[0].value = "application/pdf";
    pdf.body = "%PDF-1.4";
    const CloudResponse sheets =
        Upload("POST", kProject + "/sheets", MultipartBody({sheetInfo, pdf}));
    EXPECT_EQ(sheets.status, 201) << sheets.body;
    EXPECT_EQ(At(sheets.body, "/Sheets/0/Name"), R"("A-101")");
    // The disciplines part alone, with no file, must be refused.
    EXPECT_EQ(Upload("POST", kProject + "/Models", MultipartBody({disciplines})).status, 400);
}

}  // namespace
}  // namespace vessik::cloud
