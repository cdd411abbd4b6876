/*
 * Checks what PellaroClient puts on the wire and how it reads replies, against the fixture's local
 * cloud, which logs each request it receives. It covers the multipart bodies for viewpoints,
 * attachments, models and sheets, the issue-list query string, the issue list's need for a
 * pagination field, image downloads with their address handling and size limit, and the CA file
 * setting. SetUp gives the authenticator a token minted by that cloud and makes a fresh client.
 * TearDown clears the token and configuration again, so no test inherits another's state.
 * Table-driven tests clear the cloud's log before each row and then read back the one request it
 * made.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Authentication/PellaroAuthenticator.hpp"
#include "CloudFixture.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace {

using mirlec::services::ConfigService;
using mirlec::services::PellaroClient;
using mirlec::services::authentication::PellaroAuthenticator;
using vessik::cloud::LeafKind;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace put = pellaro::models::requests::put;
namespace post = pellaro::models::requests::post;

// Shared by every test, so expected targets and bodies can be built from the same pieces the
// client is called with.
const GS::UniString hub("hub-north");
constexpr Int32 project = 101;
const std::string projectPath = "/v3/hubs/hub-north/projects/101";
const std::string crlf = "\r\n";
// The expected bodies are compared byte for byte, so the client must use exactly this boundary.
// Part boundaries are this line plus CRLF, and the body ends with the closing form below.
const std::string delimiter = "-------------------------------28947758029299";
const std::string closing = crlf + delimiter + "--" + crlf;

// Copies a byte string into a memory-manager handle and kills it at scope end. Rows create one
// inside their lambda, so the live-handle count can show whether the client released what it
// allocated.
struct Bytes {
    explicit Bytes(const std::string& bytes) {
        BMPtrToHandle(bytes.data(), &handle, static_cast<GSSize>(bytes.size()));
    }
    ~Bytes() { BMKillHandle(&handle); }
    GSHandle handle = nullptr;
};

class PellaroPayloadTest : public vessik::servicetest::CloudTest {
protected:
    // Configuration is reset after the base fixture starts, and the token comes from the cloud's
    // own minting, so requests pass its authorization.
    void SetUp() override {
        CloudTest::SetUp();
        ConfigService::ResetForTesting();
        PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(
            GS::UniString(cloud->MintAccessToken(), CC_UTF8));
        client = std::make_shared<PellaroClient>();
    }
    // Teardown runs in the reverse order of SetUp. The token is cleared before the cloud stops.
    void TearDown() override {
        PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(GS::UniString());
        ConfigService::ResetForTesting();
        CloudTest::TearDown();
    }
    std::shared_ptr<PellaroClient> client;
};

TEST_F(PellaroPayloadTest, MultipartBodiesAreLaidOutPieceByPiece) {
    put::Viewpoint viewpoint;
    viewpoint.ViewName.Set("3D");
    const std::string viewpointJson = "{\"ViewName\":\"3D\"}";
    // Built with an explicit length because the bytes hold a NUL, which the pointer-only
    // constructor would stop at.
    const std::string png("\x89PNG\0\r\n", 7);
    // The file content holds a NUL, a CRLF and a leading "--" on purpose. The expected bodies show
    // it copied verbatim, with no escaping or cut at the NUL.
    const std::string file("ISO\0-10303\r\n--", 14);
    const std::string jsonPart = "Content-Type: application/json" + crlf;
    // Viewpoint bodies open with the bare delimiter, with no CRLF before it, and put the JSON part
    // first.
    const std::string vpHead = delimiter + crlf + jsonPart +
                               "Content-Disposition: form-data; name=\"viewpointInput\"" + crlf +
                               crlf + viewpointJson;
    const std::string imagePart = crlf + delimiter + crlf +
                                  "Content-Disposition: form-data; name=\"viewpoint.png\"; "
                                  "filename=\"viewpoint.png\"" +
                                  crlf + "Content-Type: image/png" + crlf + crlf + png;
    // Model uploads put Content-Type before Content-Disposition, while the image part uses the
    // opposite order. Each expected string fixes the order its request must use.
    const std::string ifcPart = "Content-Type: application/ifc" + crlf +
                                "Content-Disposition: form-data; name=\"Bibliothek \xC3\xA9.ifc\"; "
                                "filename=\"Bibliothek \xC3\xA9.ifc\"" +
                                crlf + crlf + file + closing;
    const std::string pdfPart =
        "Content-Type: application/pdf" + crlf +
        "Content-Disposition: form-data; name=\"s.pdf\"; filename=\"s.pdf\"" + crlf + crlf + file +
        closing;

    struct Row {
        const char* name;
        std::string target;
        std::function<void()> call;
        std::string body;
    };
    // The empty lists, not null pointers, check whether an empty but present list still yields a
    // part.
    const GS::Array<Int32> twoLabels{1, 2};
    const GS::Array<Int32> noLabels;
    GS::Array<post::Sheet> oneSheet;
    oneSheet.PushNew().Name.Set("A-101");
    const GS::Array<post::Sheet> noSheets;
    const std::string issuePath = projectPath + "/Issues/1001";
    // Each row gives a label for the trace, the request target, a call that makes one request, and
    // the exact body expected.
    const Row rows[] = {
        {"viewpoint without image", issuePath + "/Viewpoints",
         [&] { client->CreateViewpoint(hub, project, 1001, viewpoint, nullptr); },
         vpHead + closing},
        {"viewpoint with image", issuePath + "/Viewpoints",
         [&] {
             Bytes image(png);
             client->CreateViewpoint(hub, project, 1001, viewpoint, image.handle);
         },
         vpHead + imagePart + closing},
        {"viewpoint update", issuePath + "/Viewpoints/3001",
         [&] {
             Bytes image(png);
             client->UpdateViewpoint(hub, project, 1001, 3001, viewpoint, image.handle);
         },
         vpHead + imagePart + closing},
        {"attachment", issuePath + "/Attachments",
         [&] {
             Bytes data(file);
             // Attachment bodies start with CRLF before the first delimiter, unlike the viewpoint
             // and model bodies.
             client->CreateIssueAttachment(hub, project, 1001, data.handle, "text/plain",
                                           "notes.txt");
         },
         crlf + delimiter + crlf + "Content-Disposition: form-data; name=\"notes.txt\"" + crlf +
             "Content-Type: text/plain" + crlf + crlf + file + closing},
        {"attachment with quote and line break in its names", issuePath + "/Attachments",
         [&] {
             Bytes data(file);
             // The quote and CR/LF in the file name and content type must be percent-encoded (%22,
             // %0D, %0A). The expected body shows no extra header line can be injected into the
             // part.
             client->CreateIssueAttachment(hub, project, 1001, data.handle,
                                           "text/plain\r\nX-Evil: 1", "a\"b\r\nc.txt");
         },
         crlf + delimiter + crlf + "Content-Disposition: form-data; name=\"a%22b%0D%0Ac.txt\"" +
             crlf + "Content-Type: text/plain%0D%0AX-Evil: 1" + crlf + crlf + file + closing},
        {"model with disciplines", projectPath + "/Models",
         [&] {
             Bytes data(file);
             client->CreateModel(hub, project, GS::UniString("Bibliothek \xC3\xA9.ifc", CC_UTF8),
                                 data.handle, &twoLabels);
         },
         delimiter + crlf + jsonPart +
             "Content-Disposition: form-data; name=\"disciplines_definition\"" + crlf + crlf +
             "{\"LabelIds\":[1,2]}" + crlf + delimiter + crlf + ifcPart},
        {"model with an empty list", projectPath + "/Models",
         [&] {
             Bytes data(file);
             // An empty label list gives the same body as no list: the disciplines part is left
             // out.
             client->CreateModel(hub, project, GS::UniString("Bibliothek \xC3\xA9.ifc", CC_UTF8),
                                 data.handle, &noLabels);
         },
         delimiter + crlf + ifcPart},
        {"revision without a list", projectPath + "/Models/401/Revisions",
         [&] {
             Bytes data(file);
             client->CreateModelRevision(hub, project, 401,
                                         GS::UniString("Bibliothek \xC3\xA9.ifc", CC_UTF8),
                                         data.handle, nullptr);
         },
         delimiter + crlf + ifcPart},
        {"sheet with one description", projectPath + "/sheets",
         [&] {
             Bytes data(file);
             client->UploadSheet(hub, project, "s.pdf", data.handle, &oneSheet);
         },
         delimiter + crlf + jsonPart + "Content-Disposition: form-data; name=\"sheetInformation\"" +
             crlf + crlf + "[{\"Name\":\"A-101\"}]" + crlf + delimiter + crlf + pdfPart},
        {"sheet with an empty list", projectPath + "/sheets",
         [&] {
             Bytes data(file);
             // An empty sheet list still sends a sheetInformation part holding "[]", unlike
             // models, where an empty list drops the part.
             client->UploadSheet(hub, project, "s.pdf", data.handle, &noSheets);
         },
         delimiter + crlf + jsonPart + "Content-Disposition: form-data; name=\"sheetInformation\"" +
             crlf + crlf + "[]" + crlf + delimiter + crlf + pdfPart},
        {"sheet without a list", projectPath + "/sheets",
         [&] {
             Bytes data(file);
             client->UploadSheet(hub, project, "s.pdf", data.handle, nullptr);
         },
         delimiter + crlf + pdfPart},
    };
    // Read after every row is built but before any call, so only handles made and freed during the
    // calls count.
    const Int64 handlesBefore = BMGetLiveHandleCount();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->ClearRequests();
        row.call();
        // The target and body come from the one request logged for this row. multipartOk reports
        // whether the cloud could parse the body as multipart.
        const auto logged = OnlyRequest();
        EXPECT_EQ(logged.target, row.target);
        EXPECT_EQ(std::string(logged.body), row.body);
        EXPECT_TRUE(logged.multipartOk);
    }
    // Every body handle was released.
    EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
}

// Uses a real handle from the test's own Bytes, made before the failure is injected, so only
// allocations made by the client are hit.
TEST_F(PellaroPayloadTest, AnUploadNeedsNoMemoryHandleForItsBody) {
    // The body is streamed from the caller's handle: no handle of the body's size is made, so a
    // host that can allocate none still uploads.
    Bytes file("ISO-10303-21;");
    // From here on, BMAllocateHandle is set to fail. The upload still succeeding shows the client
    // sends from the caller's handle.
    vhost::InjectFailure("BMAllocateHandle", -1);
    EXPECT_TRUE(client->CreateModel(hub, project, "m.ifc", file.handle, nullptr).has_value());
    ASSERT_EQ(cloud->RequestCount(), 1u);
    // Checks the file bytes really reached the server, not just that a request was made.
    EXPECT_NE(cloud->Requests()[0].body.find("ISO-10303-21;"), std::string::npos);
}

TEST_F(PellaroPayloadTest, IssueListQueryFollowsTheFilterMembers) {
    // Every query starts with this fixed include list. Each row adds only its paging and filter
    // members.
    const std::string base = projectPath + "/Issues?additionalIncludes=Viewpoints,ClashGroup";
    GSTimeRecord record;
    record.year = 2024;
    record.month = 3;
    record.day = 1;
    record.hour = 12;
    GSTime time = 0;
    // The time is built from a record so the expected text has a known value. In the query, each
    // colon appears as %3A.
    TIGetGSTime(&record, &time, 0);
    const Mirlec::Json::DateTime date(time);

    struct Row {
        const char* name;
        Int32 pageSize;
        Int32 page;
        std::function<void(mirlec::webRequestModels::GetIssues&)> fill;
        std::string query;
    };
    // startRecord is (page - 1) * pageSize + 1. Page 3 of size 25 gives 2 * 25 + 1 = 51, and page
    // 0 gives -25 + 1 = -24.
    const Row rows[] = {
        {"first page", 25, 1, [](auto&) {}, "&startRecord=1&returnCount=25"},
        {"third page", 25, 3, [](auto&) {}, "&startRecord=51&returnCount=25"},
        {"page zero", 25, 0, [](auto&) {}, "&startRecord=-24&returnCount=25"},
        {"paging that would overflow", 1000, INT_MAX, [](auto&) {},
         "&startRecord=2147483647&returnCount=1000"},
        {"paging that would underflow", 1000, INT_MIN, [](auto&) {},
         "&startRecord=-2147483648&returnCount=1000"},
        {"empty sort", 10, 1, [](auto& q) { q.Sort.Set(""); },
         "&startRecord=1&returnCount=10&sort="},
        {"hub, project and page members are not sent", 10, 1,
         [](auto& q) {
             // These query members are not sent: hub and project come from the path, and the page
             // from the call's arguments.
             q.Hub.Set("other");
             q.ProjectId.Set(7);
             q.Page.Set(9);
         },
         "&startRecord=1&returnCount=10"},
        {"every member", 10, 2,
         [date](auto& q) {
             q.Sort.Set("Title desc");
             q.AssignedToUserId.Set(1);
             q.PriorityId.Set(2);
             q.StatusId.Set(3);
             q.Filters_Term.Set("duct & pipe");
             q.Filters_Description.Set("d");
             q.Filters_AssignedToUserIds.Push(4);
             q.Filters_AssignedToUserIds.Push(5);
             q.Filters_AuthorUserIds.Push(6);
             q.Filters_IssueGroups.Push("A/B");
             q.Filters_PriorityIds.Push(7);
             q.Filters_ProjectPhaseIds.Push(8);
             q.Filters_ConfidentialityIds.Push(9);
             q.Filters_ProjectZoneIds.Push(10);
             q.Filters_StatusIds.Push(11);
             q.Filters_DisciplineIds.Push(12);
             q.Filters_TypeIds.Push(13);
             q.Filters_CreationDateStart.Set(date);
             q.Filters_CreationDateEnd.Set(date);
             q.Filters_DueDateStart.Set(date);
             q.Filters_DueDateEnd.Set(date);
             q.Filters_CustomAttributes.Push(14);
         },
         "&startRecord=11&returnCount=10&sort=Title%20desc&assignedToUserId=1&priorityId=2"
         "&statusId=3&filters.term=duct%20%26%20pipe&filters.description=d"
         "&filters.assignedToUserIds=4&filters.assignedToUserIds=5&filters.authorUserIds=6"
         "&filters.issueGroups=A%2FB&filters.priorityIds=7&filters.projectPhaseIds=8"
         "&filters.confidentialityIds=9&filters.projectZoneIds=10&filters.statusIds=11"
         "&filters.disciplineIds=12&filters.typeIds=13"
         "&filters.creationDateStart=2024-03-01T12%3A00%3A00"
         "&filters.creationDateEnd=2024-03-01T12%3A00%3A00"
         "&filters.dueDateStart=2024-03-01T12%3A00%3A00"
         "&filters.dueDateEnd=2024-03-01T12%3A00%3A00&filters.customAttributes=14"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->ClearRequests();
        mirlec::webRequestModels::GetIssues query;
        row.fill(query);
        client->GetIssues(hub, project, row.pageSize, row.page, query);
        EXPECT_EQ(OnlyRequest().target, base + row.query);
    }
}

TEST_F(PellaroPayloadTest, IssueListNeedsItsPagingField) {
    const mirlec::webRequestModels::GetIssues query;
    // With no fault set, the cloud's reply must parse into issues and carry a total count from the
    // pagination field.
    const auto page = client->GetIssues(hub, project, 25, 1, query);
    ASSERT_TRUE(page.has_value());
    EXPECT_FALSE(page->issues.IsEmpty());
    EXPECT_TRUE(page->pagination.TotalCount.HasValue());

    const std::string issues = projectPath + "/Issues";
    // Found whatever its letter case.
    cloud->Misbehave(RouteMatch{"GET", issues},
                     Misbehaviour::ExtraHeaders({{"X-PAGINATION", "{\"TotalPages\":4}"}}));
    const auto upper = client->GetIssues(hub, project, 25, 1, query);
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(upper->pagination.TotalPages.Get(), 4);

    // Missing: absent, whatever the status.
    for (const int status : {200, 401}) {
        SCOPED_TRACE(status);
        cloud->Misbehave(RouteMatch{"GET", issues}, Misbehaviour::WithStatus(status, "[]"));
        EXPECT_FALSE(client->GetIssues(hub, project, 25, 1, query).has_value());
        EXPECT_EQ(client->GetLastError(), "No x-pagination returned");
    }

    // Present with a refusal: the status is kept.
    cloud->Misbehave(RouteMatch{"GET", issues},
                     Misbehaviour::ExtraHeaders({{"x-pagination", "{}"}}));
    // A bad token makes the cloud refuse. With the field present, the error then starts with the
    // status and a colon.
    PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting("not-a-token");
    EXPECT_FALSE(client->GetIssues(hub, project, 25, 1, query).has_value());
    EXPECT_EQ(client->GetLastError().ToUtf8().substr(0, 5), "401: ");
}

TEST_F(PellaroPayloadTest, DownloadFileFetchesTheImageAddress) {
    const std::string png("\x89PNG\0data", 9);
    cloud->PutFile("/files/a/b/c.png", "image/png", png);
    const std::string base = cloud->BaseUrl();
    // For each row: the address, a fault to set up, whether data comes back, the one request
    // expected (empty for none), and the expected start of the last error.
    struct Row {
        const char* name;
        std::string url;
        std::function<void()> misbehave;
        bool gotData;
        std::string target;     // the request sent, or empty for none
        std::string lastError;  // the reason kept, from its start
    };
    const std::string path = "/files/a/b/c.png";
    const Row rows[] = {
        {"plain", base + path, [] {}, true, path, ""},
        {"doubled and trailing slashes vanish", base + "//files//a/b///c.png/", [] {}, true, path,
         ""},
        {"query kept", base + path + "?x=1", [] {}, true, path + "?x=1", ""},
        {"one slash after the scheme", "https:/" + cloud->HostPort() + path, [] {}, true, path, ""},
        {"three slashes after the scheme", "HTTPS:///" + cloud->HostPort() + path, [] {}, true,
         path, ""},
        {"lower-case content type", base + path,
         [&] {
             cloud->Misbehave(RouteMatch{"GET", path},
                              Misbehaviour::ExtraHeaders({{"content-type", "image/png"}}));
         },
         true, path, ""},
        {"no content type", base + path,
         [&] {
             // Removes the Content-Type header. A download without one is refused even with status
             // 200.
             cloud->Misbehave(RouteMatch{"GET", path},
                              Misbehaviour::ExtraHeaders({}, {"Content-Type"}));
         },
         false, path, "200: the download has no Content-Type field"},
        {"not found", base + "/files/missing.png", [] {}, false, "/files/missing.png", "404: "},
        {"dropped", base + path,
         [&] {
             cloud->Misbehave(RouteMatch{"GET", path}, Misbehaviour::Drop());
         },
         false, path, "-1: failed to read response"},
        {"refused certificate", base + path, [&] { cloud->SetLeaf(LeafKind::WrongName); }, false,
         "", "-1: failed on ssl handshake "},
        // The scheme is not looked at: every address is fetched over TLS.
        {"http", "http://" + cloud->HostPort() + path, [] {}, true, path, ""},
        {"another scheme", "ftp://" + cloud->HostPort() + path, [] {}, true, path, ""},
        {"a scheme without its colon", "web//" + cloud->HostPort() + path, [] {}, true, path, ""},
        {"no host", "https://", [] {}, false, "", "no host to download from in the address"},
        {"no host after a slash", "http:/", [] {}, false, "",
         "no host to download from in the address"},
        {"a user before the host", "https://user@" + cloud->HostPort() + path, [] {}, false, "",
         "no host to download from in the address"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cloud->ClearRequests();
        cloud->ClearMisbehaviours();
        // Reset on every row because the certificate row changes the leaf, and an earlier row's
        // fault must not stay set.
        cloud->SetLeaf(LeafKind::Good);
        row.misbehave();
        // A new client for each row, so the last error checked is this row's alone.
        client = std::make_shared<PellaroClient>();
        pellaro::models::Image image;
        image.Url.Set(GS::UniString(row.url, CC_UTF8));
        auto file = client->DownloadFile(image);
        EXPECT_EQ(file.data != nullptr, row.gotData);
        // Compares only as many characters as the expected text has. An empty expectation is then
        // checked in full on the next lines.
        EXPECT_EQ(client->GetLastError().ToUtf8().substr(0, row.lastError.size()), row.lastError);
        if (row.lastError.empty()) {
            EXPECT_TRUE(client->GetLastError().IsEmpty());
        }
        if (file.data != nullptr) {
            EXPECT_EQ(std::string(*file.data, static_cast<std::size_t>(BMGetHandleSize(file.data))),
                      png);
            EXPECT_EQ(file.contentType, "image/png");
            BMKillHandle(&file.data);
        } else {
            EXPECT_TRUE(file.contentType.IsEmpty());
        }
        if (row.target.empty()) {
            EXPECT_EQ(cloud->RequestCount(), 0u);
        } else {
            const auto logged = OnlyRequest();
            EXPECT_EQ(logged.target, row.target);
            // A download sends no Authorization header, and only Host and User-Agent fields, so
            // the token never goes to the image address.
            EXPECT_FALSE(logged.Header("Authorization").has_value());
            EXPECT_EQ(vessik::servicetest::FieldNames(logged),
                      (std::vector<std::string>{"Host", "User-Agent"}));
        }
    }
}

TEST_F(PellaroPayloadTest, DownloadFileTakesImagesUpToTheConfiguredLimit) {
    const std::string path = "/files/snapshot.png";
    pellaro::models::Image image;
    image.Url.Set(GS::UniString(cloud->BaseUrl() + path, CC_UTF8));
    // Each call sets up a reply of the given size on a fresh client, so the limit read by that
    // client is the current one.
    const auto download = [&](std::uint64_t bytes) {
        cloud->ClearMisbehaviours();
        cloud->Misbehave(RouteMatch{"GET", path}, Misbehaviour::HugeBody(bytes));
        client = std::make_shared<PellaroClient>();
        return client->DownloadFile(image);
    };

    // Snapshots beyond the HTTPS client's usual 8 MiB come whole under the default limit.
    auto large = download(9 * 1024 * 1024);
    ASSERT_NE(large.data, nullptr) << client->GetLastError().ToUtf8();
    EXPECT_EQ(BMGetHandleSize(large.data), 9 * 1024 * 1024);
    BMKillHandle(&large.data);
    EXPECT_TRUE(client->GetLastError().IsEmpty());

    // The limit is the deployment's: up to it whole, past it nothing, and the reason kept.
    setenv("VESSIK_DOWNLOAD_LIMIT_BYTES", "1048576", 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    auto exact = download(1048576);
    ASSERT_NE(exact.data, nullptr);
    EXPECT_EQ(BMGetHandleSize(exact.data), 1048576);
    BMKillHandle(&exact.data);

    const Int64 handles = BMGetLiveHandleCount();
    // One byte over the limit, 1048577, gives no data, no content type and no new live handle.
    const auto over = download(1048577);
    EXPECT_EQ(over.data, nullptr);
    EXPECT_TRUE(over.contentType.IsEmpty());
    EXPECT_EQ(BMGetLiveHandleCount(), handles);  // no partial file
    EXPECT_EQ(client->GetLastError().ToUtf8(),
              "-1: failed to read response body larger than 1048576 bytes");
    // Removed and reloaded so later tests run under the default limit again.
    unsetenv("VESSIK_DOWNLOAD_LIMIT_BYTES");
    mirlec::services::configuration::DeploymentSettings::Reload();
}

TEST_F(PellaroPayloadTest, AnUnreadableCaFileFailsTheDownloadAsAHostFailure) {
    // The CA file path names a file under the fixture's root that does not exist.
    setenv("VESSIK_CA_FILE", (Root() / "missing.pem").c_str(), 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    pellaro::models::Image image;
    image.Url.Set(GS::UniString(cloud->BaseUrl() + "/files/a.png", CC_UTF8));
    // A CA file that cannot be read makes DownloadFile throw, instead of returning an empty file.
    // The error names the cause, and no request reaches the cloud.
    EXPECT_THROW(client->DownloadFile(image), GS::GSException);
    EXPECT_NE(client->GetLastError().ToUtf8().find("certificate authority file"),
              std::string::npos);
    EXPECT_EQ(cloud->RequestCount(), 0u);
}

}  // namespace
