/*
 * Drives a PellaroClient against a test cloud service and checks what goes on the wire and how
 * answers are taken. Endpoints() builds one table row per client operation (method, target,
 * channel, accepted statuses, a readable answer and the expected request body), and most tests
 * walk that table, steering the service per route with Misbehave and reading back what it logged
 * through Requests, RequestCount or OnlyRequest. Loops clear the logged requests or misbehaviours
 * they rely on before each call, since the fixture's cloud keeps them across calls. The remaining
 * tests cover last-error keeping, answer size limits, the viewpoint follow-ups of GetIssue and
 * CreateIssue, identifier encoding, a missing token and use from two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Authentication/PellaroAuthenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Https/HttpsExceptions.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "SignedInCloudTest.hpp"

namespace {

using mirlec::services::ConfigService;
using mirlec::services::PellaroClient;
using mirlec::services::authentication::PellaroAuthenticator;
using vessik::cloud::LoggedRequest;
using vessik::cloud::Misbehaviour;
using vessik::cloud::RouteMatch;
namespace put = pellaro::models::requests::put;
namespace patch = pellaro::models::requests::patch;
namespace post = pellaro::models::requests::post;

// The fixture's hub, project and the path they give; tests outside Endpoints use these directly,
// while Endpoints builds its own projectPath from the hub segment it is given.
const GS::UniString hub("hub-north");
constexpr Int32 project = 101;
const std::string projectPath = "/v3/hubs/hub-north/projects/101";

// Owns a host memory handle holding the given bytes.
struct Bytes {
    // The length comes from size(), not from a terminator; the handle is freed when the Bytes
    // leaves scope, so an operation given its handle must be done with it before the enclosing
    // lambda returns.
    explicit Bytes(const std::string& bytes) {
        BMPtrToHandle(bytes.data(), &handle, static_cast<GSSize>(bytes.size()));
    }
    ~Bytes() { BMKillHandle(&handle); }
    GSHandle handle = nullptr;
};

// Takes the signed-in fixture unchanged; the tests use its cloud, client and token.
class PellaroClientTest : public vessik::servicetest::SignedInCloudTest {};

// How an operation reaches the service, and what it counts as success.
enum class Channel { Read, Body, Https };

// One row of the endpoint table; channel selects the header set ExpectedFields gives and whether a
// dropped connection throws or returns false.
struct Endpoint {
    // Used for SCOPED_TRACE and to pick out GetHubs and GetIssue by name.
    const char* name;
    std::string method;
    // Expected request target, compared exactly against the logged one.
    std::string target;
    Channel channel;
    // The operation; true when it reported success.
    std::function<bool(PellaroClient&)> call;
    // Statuses the operation counts as success; the encoded-hub test answers with the first one,
    // so each row's first entry must be a success status.
    std::vector<int> accepted;
    // An answer body the operation can read a result from.
    std::string answer;
    // Exact request body, or nullptr where a separate table checks it (multipart).
    const char* body;
};

// Every endpoint for the hub `hubId`, whose path segment is `hubSegment`.
std::vector<Endpoint> Endpoints(const GS::UniString& hubId = hub,
                                const std::string& hubSegment = "hub-north") {
    // Request models for the write rows; the lambdas capture them by copy, so they live on inside
    // the returned calls, and their values are what the expected JSON bodies spell out, e.g. Title
    // and PriorityId give {"Title":"Duct clash","PriorityId":2}.
    put::Issue issue;
    issue.Title.Set("Duct clash");
    issue.PriorityId.Set(2);
    put::Comment comment;
    comment.Comment.Set("Looks fine");
    patch::PatchIssues patchBody;
    patchBody.IssueIds.Push(1001);
    patchBody.operations.StatusId.Set(3);
    put::Viewpoint viewpoint;
    viewpoint.ViewName.Set("3D");

    // Shadows the file-level projectPath so every target carries hubSegment; with the default
    // arguments both strings are equal.
    const std::string projectPath = "/v3/hubs/" + hubSegment + "/projects/101";
    const std::string issuePath = projectPath + "/Issues/1001";
    return {
        {"GetHubs",
         "GET",
         "/v3/hubs",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetHubs().GetSize() >= 1; },
         {200},
         "[{}]",
         ""},
        {"GetProjects",
         "GET",
         "/v3/hubs/" + hubSegment + "/projects",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetProjects(hubId).GetSize() >= 1; },
         {200},
         "[{}]",
         ""},
        {"GetProject",
         "GET",
         projectPath,
         Channel::Read,
         [=](PellaroClient& c) { return c.GetProject(hubId, project).has_value(); },
         {200},
         "{}",
         ""},
        {"GetHubUser",
         "GET",
         "/v3/hubs/" + hubSegment + "/users",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetHubUser(hubId, 1).has_value(); },
         {200, 201},
         "[{\"User\":{\"Id\":1}}]",
         ""},
        {"GetIssue",
         "GET",
         issuePath,
         Channel::Read,
         [=](PellaroClient& c) { return c.GetIssue(hubId, project, 1001).has_value(); },
         {200},
         "{}",
         ""},
        {"GetViewpoint",
         "GET",
         issuePath + "/Viewpoints/3001",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetViewpoint(hubId, project, 1001, 3001).has_value(); },
         {200, 201},
         "{}",
         ""},
        {"GetIssueHistory",
         "GET",
         issuePath + "/History",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetIssueHistory(hubId, project, 1001).GetSize() >= 1; },
         {200, 201},
         "{\"ChangeSets\":[{}]}",
         ""},
        {"GetIssueAttachments",
         "GET",
         issuePath + "/Attachments",
         Channel::Read,
         [=](PellaroClient& c) {
             return c.GetIssueAttachments(hubId, project, 1001).GetSize() >= 1;
         },
         {200, 201},
         "[{}]",
         ""},
        {"GetIssueComments",
         "GET",
         issuePath + "/Comments",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetIssueComments(hubId, project, 1001).GetSize() >= 1; },
         {200, 201},
         "[{}]",
         ""},
        {"GetViewpointComments",
         "GET",
         issuePath + "/Viewpoints/3001/Comments",
         Channel::Read,
         [=](PellaroClient& c) {
             return c.GetViewpointComments(hubId, project, 1001, 3001).GetSize() >= 1;
         },
         {200, 201},
         "[{}]",
         ""},
        {"GetModels",
         "GET",
         projectPath + "/Models",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetModels(hubId, project).GetSize() >= 1; },
         {200, 201},
         "[{}]",
         ""},
        {"GetModelFolders",
         "GET",
         projectPath + "/models/folders",
         Channel::Read,
         [=](PellaroClient& c) { return c.GetModelFolders(hubId, project).GetSize() >= 1; },
         {200},
         "[{}]",
         ""},
        {"MoveModelToFolder",
         "PUT",
         projectPath + "/models/401",
         Channel::Body,
         [=](PellaroClient& c) { return c.MoveModelToFolder(hubId, project, 401, 4); },
         {200},
         "",
         "{\"FolderId\": 4}"},
        {"CreateViewpoint",
         "POST",
         issuePath + "/Viewpoints",
         Channel::Body,
         [=](PellaroClient& c) {
             // No image is passed, so the body is multipart and its exact text is not compared;
             // multipartOk judges it instead.
             return c.CreateViewpoint(hubId, project, 1001, viewpoint, nullptr).has_value();
         },
         {200, 201},
         "{}",
         nullptr},
        {"UpdateViewpoint",
         "PUT",
         issuePath + "/Viewpoints/3001",
         Channel::Body,
         [=](PellaroClient& c) {
             return c.UpdateViewpoint(hubId, project, 1001, 3001, viewpoint, nullptr).has_value();
         },
         {200, 201},
         "{}",
         nullptr},
        {"CreateIssueAttachment",
         "POST",
         issuePath + "/Attachments",
         Channel::Body,
         [=](PellaroClient& c) {
             // data exists for this call only; its handle is released as the lambda returns.
             Bytes data("%PDF");
             return c
                 .CreateIssueAttachment(hubId, project, 1001, data.handle, "application/pdf",
                                        "a.pdf")
                 .has_value();
         },
         {200, 201},
         "{}",
         nullptr},
        {"CreateModel",
         "POST",
         projectPath + "/Models",
         Channel::Body,
         [=](PellaroClient& c) {
             Bytes file("ISO-10303-21;");
             return c.CreateModel(hubId, project, "m.ifc", file.handle, nullptr).has_value();
         },
         {200, 201},
         "{}",
         nullptr},
        {"CreateModelRevision",
         "POST",
         projectPath + "/Models/401/Revisions",
         Channel::Body,
         [=](PellaroClient& c) {
             Bytes file("ISO-10303-21;");
             return c.CreateModelRevision(hubId, project, 401, "m.ifc", file.handle, nullptr)
                 .has_value();
         },
         {200, 201},
         "{}",
         nullptr},
        {"UploadSheet",
         "POST",
         projectPath + "/sheets",
         Channel::Body,
         [=](PellaroClient& c) {
             Bytes file("%PDF");
             // UploadSheet reports success as a bool rather than an optional record.
             return c.UploadSheet(hubId, project, "s.pdf", file.handle, nullptr);
         },
         {200, 201},
         "{}",
         nullptr},
        {"CreateIssue",
         "POST",
         projectPath + "/Issues",
         Channel::Https,
         [=](PellaroClient& c) {
             // std::nullopt gives no viewpoint, so CreateIssue sends a single request, which the
             // one-request checks of the table tests need.
             return c.CreateIssue(hubId, project, issue, std::nullopt, nullptr).has_value();
         },
         {201},
         "{}",
         "{\"Title\":\"Duct clash\",\"PriorityId\":2}"},
        {"UpdateIssue",
         "PUT",
         issuePath,
         Channel::Https,
         [=](PellaroClient& c) { return c.UpdateIssue(hubId, project, 1001, issue).has_value(); },
         {200},
         "{}",
         "{\"Title\":\"Duct clash\",\"PriorityId\":2}"},
        {"PatchIssues",
         "PATCH",
         projectPath + "/Issues",
         Channel::Https,
         [=](PellaroClient& c) { return c.PatchIssues(hubId, project, patchBody); },
         {200},
         "",
         nullptr},
        {"ArchiveIssue",
         "PATCH",
         issuePath,
         Channel::Https,
         [=](PellaroClient& c) { return c.ArchiveIssue(hubId, project, 1001); },
         {200},
         "",
         "{\n\"ArchiveIssue\":true\n}"},
        {"CreateIssueComment",
         "POST",
         issuePath + "/Comments",
         Channel::Https,
         [=](PellaroClient& c) {
             return c.CreateIssueComment(hubId, project, 1001, comment).has_value();
         },
         {200, 201},
         "{}",
         "{\"Comment\":\"Looks fine\"}"},
        {"CreateViewpointComment",
         "POST",
         issuePath + "/Viewpoints/3001/Comments",
         Channel::Https,
         [=](PellaroClient& c) {
             return c.CreateViewpointComment(hubId, project, 1001, 3001, comment).has_value();
         },
         {200, 201},
         "{}",
         "{\"Comment\":\"Looks fine\"}"},
        // Deletes last: they change the service's data.
        {"DeleteViewpointComment",
         "DELETE",
         issuePath + "/Viewpoints/3001/Comments/6001",
         Channel::Read,
         [=](PellaroClient& c) {
             return c.DeleteViewpointComment(hubId, project, 1001, 3001, 6001);
         },
         {200, 201},
         "",
         ""},
        {"DeleteIssueComment",
         "DELETE",
         issuePath + "/Comments/5001",
         Channel::Read,
         [=](PellaroClient& c) { return c.DeleteIssueComment(hubId, project, 1001, 5001); },
         {200, 201},
         "",
         ""},
        {"DeleteIssueAttachment",
         "DELETE",
         issuePath + "/Attachments/7001",
         Channel::Read,
         [=](PellaroClient& c) { return c.DeleteIssueAttachment(hubId, project, 1001, 7001); },
         {200, 201},
         "",
         ""},
    };
}

// Header names in the order the request carries them; the comparison is on vectors, so order
// counts as well as membership. The Https case leaves the switch and ends on the same five names
// as Body.
std::vector<std::string> ExpectedFields(Channel channel) {
    switch (channel) {
        case Channel::Read:
            return {"Host", "User-Agent", "Authorization"};
        case Channel::Body:
            return {"Host", "User-Agent", "Authorization", "Content-Type", "Content-Length"};
        case Channel::Https:
            break;
    }
    return {"Host", "User-Agent", "Authorization", "Content-Type", "Content-Length"};
}

TEST_F(PellaroClientTest, EveryEndpointSendsItsExactRequest) {
    for (const Endpoint& endpoint : Endpoints()) {
        SCOPED_TRACE(endpoint.name);
        // Cleared per endpoint so requests.front() is this call's own first request.
        cloud->ClearRequests();
        // The stand-in service accepts every request as sent.
        EXPECT_TRUE(endpoint.call(*client));
        // Reading an issue reads its viewpoints again after it.
        const auto requests = cloud->Requests();
        ASSERT_FALSE(requests.empty());
        // GetIssue follows with one request per viewpoint, so only its first request is checked
        // and its count is left open.
        if (std::string(endpoint.name) != "GetIssue") {
            EXPECT_EQ(requests.size(), 1u);
        }
        const LoggedRequest& logged = requests.front();
        EXPECT_EQ(logged.method, endpoint.method);
        EXPECT_EQ(logged.target, endpoint.target);
        EXPECT_EQ(vessik::servicetest::FieldNames(logged), ExpectedFields(endpoint.channel));
        // Host must be the host:port the test service listens on.
        EXPECT_EQ(logged.Header("Host").value_or(""), cloud->HostPort());
        EXPECT_EQ(logged.Header("Authorization").value_or(""), "Bearer " + token);
        if (endpoint.channel == Channel::Https) {
            EXPECT_EQ(logged.Header("User-Agent").value_or(""), "Archicad Beta");
            EXPECT_EQ(logged.Header("Content-Type").value_or(""), "application/json");
        }
        // Body rows with nullptr send multipart form data with a fixed boundary; multipartOk is
        // the log's verdict that the parts parsed.
        if (endpoint.channel == Channel::Body && endpoint.body == nullptr) {
            EXPECT_EQ(logged.Header("Content-Type").value_or(""),
                      "multipart/form-data; boundary=-----------------------------28947758029299");
            EXPECT_TRUE(logged.multipartOk);
        }
        // An empty string still checks: read and delete rows must send no body at all.
        if (endpoint.body != nullptr) {
            EXPECT_EQ(std::string(logged.body), endpoint.body);
        }
    }
}

TEST_F(PellaroClientTest, EveryPathCarriesTheHubAsOneEncodedSegment) {
    // A hub id holding what a path must not carry as it is: every endpoint sends it as one
    // percent-encoded segment. The service answers each with the endpoint's accepted status.
    const GS::UniString oddHub("hub/../n\xC3\xB6rd ?#%", CC_UTF8);
    // Each reserved or non-ASCII byte becomes %XX: '/' gives %2F, ' ' %20, '?' %3F, '#' %23, '%'
    // %25, and the two UTF-8 bytes of ö give %C3%B6; the dots stay as they are.
    const std::string segment = "hub%2F..%2Fn%C3%B6rd%20%3F%23%25";
    for (const Endpoint& endpoint : Endpoints(oddHub, segment)) {
        if (std::string(endpoint.name) == "GetHubs") continue;  // names no hub
        SCOPED_TRACE(endpoint.name);
        cloud->ClearRequests();
        cloud->ClearMisbehaviours();
        // The route matches any request, so whatever target the client builds is answered with a
        // success, and the exact target is checked against the table afterwards.
        cloud->Misbehave(RouteMatch{"", "", [](const LoggedRequest&) { return true; }},
                         Misbehaviour::WithStatus(endpoint.accepted.front(), endpoint.answer));
        EXPECT_TRUE(endpoint.call(*client));
        const auto requests = cloud->Requests();
        // Exactly one request each: GetIssue's answer here is an empty object with no viewpoints,
        // so it sends no follow-ups.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().target, endpoint.target);
        // "/v3/hubs/" is 9 characters, so this prefix runs exactly to the end of the encoded hub,
        // showing it arrived as a single segment.
        EXPECT_EQ(requests.front().target.substr(0, 9 + segment.size()), "/v3/hubs/" + segment);
    }
}

TEST_F(PellaroClientTest, EveryEndpointAcceptsOnlyItsStatuses) {
    // Mixes codes the table accepts (200, 201) with ones it never does.
    const int statuses[] = {200, 201, 204, 400, 401, 404, 500};
    for (const Endpoint& endpoint : Endpoints()) {
        for (const int status : statuses) {
            SCOPED_TRACE(std::string(endpoint.name) + " " + std::to_string(status));
            cloud->ClearMisbehaviours();
            cloud->Misbehave(
                RouteMatch{endpoint.method, endpoint.target},
                Misbehaviour::WithStatus(status, status == 204 ? "" : endpoint.answer));
            // Success is expected exactly when the status is in accepted, e.g. GetProject answered
            // 201 must report failure while GetViewpoint answered 201 must succeed.
            const bool expected = std::find(endpoint.accepted.begin(), endpoint.accepted.end(),
                                            status) != endpoint.accepted.end();
            EXPECT_EQ(endpoint.call(*client), expected);
        }
    }
}

TEST_F(PellaroClientTest, ADroppedConnectionRaisesOverTheHostModuleAndFailsOverHttps) {
    for (const Endpoint& endpoint : Endpoints()) {
        SCOPED_TRACE(endpoint.name);
        cloud->ClearMisbehaviours();
        cloud->Misbehave(RouteMatch{endpoint.method, endpoint.target}, Misbehaviour::Drop());
        // Https-channel operations report a dropped connection as failure; all others let
        // HttpsException out of call.
        if (endpoint.channel == Channel::Https) {
            EXPECT_FALSE(endpoint.call(*client));
        } else {
            EXPECT_THROW(endpoint.call(*client), mirlec::network::HttpsException);
        }
    }
}

// Each row says whether an answer the operation does not accept is left in GetLastError as
// "status: body".
TEST_F(PellaroClientTest, LastErrorIsKeptByTheOperationsThatKeepOne) {
    struct Row {
        const char* name;
        int status;
        std::function<void(PellaroClient&)> call;
        bool keeps;
    };
    put::Issue issue;
    const Row rows[] = {
        {"GetHubs", 500, [](PellaroClient& c) { c.GetHubs(); }, true},
        {"GetProject", 404, [](PellaroClient& c) { c.GetProject(hub, project); }, true},
        {"GetModelFolders", 403, [](PellaroClient& c) { c.GetModelFolders(hub, project); }, true},
        {"GetIssue", 410, [](PellaroClient& c) { c.GetIssue(hub, project, 1001); }, true},
        {"MoveModelToFolder", 204,
         [](PellaroClient& c) { c.MoveModelToFolder(hub, project, 401, 4); }, true},
        {"CreateIssue", 200,
         [issue](PellaroClient& c) { c.CreateIssue(hub, project, issue, std::nullopt, nullptr); },
         true},
        {"UpdateIssue", 204,
         [issue](PellaroClient& c) { c.UpdateIssue(hub, project, 1001, issue); }, true},
        {"GetModels", 500, [](PellaroClient& c) { c.GetModels(hub, project); }, false},
        {"DeleteIssueComment", 204,
         [](PellaroClient& c) { c.DeleteIssueComment(hub, project, 1001, 5001); }, false},
        {"ArchiveIssue", 204, [](PellaroClient& c) { c.ArchiveIssue(hub, project, 1001); }, false},
        {"CreateViewpoint", 400,
         [](PellaroClient& c) { c.CreateViewpoint(hub, project, 1001, {}, nullptr); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh client per row, so an error kept by an earlier row cannot satisfy a later one.
        client = std::make_shared<PellaroClient>();
        cloud->ClearMisbehaviours();
        // A 204 answer has no body.
        const std::string body = row.status == 204 ? "" : "why";
        cloud->Misbehave(RouteMatch{"", "/v3/hubs"}, Misbehaviour::WithStatus(row.status, body));
        row.call(*client);
        // E.g. GetHubs answered 500 keeps "500: why" and MoveModelToFolder answered 204 keeps
        // "204: "; CreateIssue's 200 is kept too, as CreateIssue accepts only 201. Rows with keeps
        // false expect an empty string.
        const std::string kept = row.keeps ? std::to_string(row.status) + ": " + body : "";
        EXPECT_EQ(client->GetLastError().ToUtf8(), kept);
    }
}

// Runs against the test service's own data, with no misbehaviour set first.
TEST_F(PellaroClientTest, ReadsAgainstTheServiceData) {
    const auto hubs = client->GetHubs();
    ASSERT_FALSE(hubs.IsEmpty());
    EXPECT_EQ(hubs[0].Id.Get(), "hub-north");

    const auto projectRecord = client->GetProject(hub, project);
    ASSERT_TRUE(projectRecord.has_value());
    EXPECT_EQ(projectRecord->Hub.Get(), "hub-north");
    EXPECT_EQ(projectRecord->Id.Get(), 101);

    // A 200 answer that is an array is no project, and no failure either.
    cloud->Misbehave(RouteMatch{"GET", projectPath}, Misbehaviour::WithStatus(200, "[]"));
    EXPECT_FALSE(client->GetProject(hub, project).has_value());
    EXPECT_TRUE(client->GetLastError().IsEmpty());

    // An unknown user id gives no value.
    EXPECT_FALSE(client->GetHubUser(hub, 99999).has_value());

    const auto issue = client->GetIssue(hub, project, 1001);
    ASSERT_TRUE(issue.has_value());
    EXPECT_EQ(issue->Id.Get(), 1001);
    // GetIssue fills in viewpoints through its follow-up requests.
    EXPECT_FALSE(issue->Viewpoints.IsEmpty());
}

// Answers cheap to send and dear to hold are refused: records beyond the read's limit give the
// empty result, and a body beyond what the service's answers take fails the exchange.
TEST_F(PellaroClientTest, AnswersDescribingTooManyRecordsAreRefused) {
    // Builds a JSON array of element repeated until the text is about bytes long: for "0" and 5
    // bytes it grows "[0" to "[0,0", stops since 4+1 is not below 5, and gives "[0,0]", exactly 5;
    // a two-character element can end one byte over.
    const auto repeated = [](const std::string& element, std::size_t bytes) {
        std::string text = "[" + element;
        while (text.size() + 1 < bytes) text += "," + element;
        return text + "]";
    };
    // About 8 MB of tiny records, bare numbers or empty objects, fed to the hubs list, the
    // projects list and a project's Teams; each read must come back empty.
    for (const std::string& list : {repeated("0", 8'000'000), repeated("{}", 8'000'000)}) {
        cloud->ClearMisbehaviours();
        cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"}, Misbehaviour::WithStatus(200, list));
        cloud->Misbehave(RouteMatch{"GET", "/v3/hubs/hub-north/projects"},
                         Misbehaviour::WithStatus(200, list));
        cloud->Misbehave(RouteMatch{"GET", projectPath},
                         Misbehaviour::WithStatus(200, "{\"Id\":101,\"Teams\":" + list + "}"));
        EXPECT_TRUE(client->GetHubs().IsEmpty());
        EXPECT_TRUE(client->GetProjects(hub).IsEmpty());
        EXPECT_FALSE(client->GetProject(hub, project).has_value());
    }
    // The answer limit is the deployment's.
    setenv("VESSIK_ANSWER_LIMIT_BYTES", "1048576", 1);
    mirlec::services::configuration::DeploymentSettings::Reload();
    cloud->ClearMisbehaviours();
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"},
                     Misbehaviour::WithStatus(200, repeated("{}", (1 << 20) + 1)));
    // At least 1048577 bytes, one over the limit, fails the exchange with an exception instead of
    // giving an empty list.
    EXPECT_THROW(client->GetHubs(), mirlec::network::HttpsException);
    const std::string filled = R"([{"Id":"hub-north","Name":")";
    cloud->Misbehave(RouteMatch{"GET", "/v3/hubs"},
                     Misbehaviour::WithStatus(
                         200, filled + std::string((1 << 20) - filled.size() - 3, 'n') + "\"}]"));
    EXPECT_EQ(client->GetHubs().GetSize(), 1u);
    // Removed and reloaded so the default limit holds again, which the last GetHubs confirms.
    unsetenv("VESSIK_ANSWER_LIMIT_BYTES");
    mirlec::services::configuration::DeploymentSettings::Reload();
    cloud->ClearMisbehaviours();
    EXPECT_FALSE(client->GetHubs().IsEmpty());
}

TEST_F(PellaroClientTest, GetIssueKeepsTheViewpointsThatCanBeReadAgain) {
    // Viewpoint 1 answers 200, 2 answers 404 and 3 answers 201; the third entry has no Id.
    cloud->Misbehave(
        RouteMatch{"GET", projectPath + "/Issues/1001"},
        Misbehaviour::WithStatus(
            200, "{\"Id\":1001,\"Viewpoints\":[{\"Id\":1},{\"Id\":2},{},{\"Id\":3}]}"));
    cloud->Misbehave(RouteMatch{"GET", projectPath + "/Issues/1001/Viewpoints/1"},
                     Misbehaviour::WithStatus(200, "{\"Id\":1}"));
    cloud->Misbehave(RouteMatch{"GET", projectPath + "/Issues/1001/Viewpoints/2"},
                     Misbehaviour::WithStatus(404, "{}"));
    cloud->Misbehave(RouteMatch{"GET", projectPath + "/Issues/1001/Viewpoints/3"},
                     Misbehaviour::WithStatus(201, "{\"Id\":3}"));
    const auto issue = client->GetIssue(hub, project, 1001);
    ASSERT_TRUE(issue.has_value());
    // Viewpoint 2 is dropped by its 404; 3 stays, as 201 counts as success for a viewpoint read.
    ASSERT_EQ(issue->Viewpoints.GetSize(), 2u);
    EXPECT_EQ(issue->Viewpoints[0].Id.Get(), 1);
    EXPECT_EQ(issue->Viewpoints[1].Id.Get(), 3);
    // The one without an identifier was not asked for.
    EXPECT_EQ(cloud->RequestCount(), 4u);
}

TEST_F(PellaroClientTest, CreateIssueSendsItsViewpointUnderTheNewIssue) {
    put::Issue issue;
    issue.Title.Set("New");
    put::Viewpoint viewpoint;
    viewpoint.ViewName.Set("Plan");
    Bytes png("\x89PNG\r\n\x1a\n");
    // With a viewpoint given, CreateIssue sends the issue, then a multipart POST under the
    // returned issue's Id carrying the image as the part viewpoint.png.
    const auto created = client->CreateIssue(hub, project, issue, viewpoint, png.handle);
    ASSERT_TRUE(created.has_value());
    const auto requests = cloud->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target,
              projectPath + "/Issues/" + std::to_string(created->Id.Get()) + "/Viewpoints");
    ASSERT_NE(requests[1].Part("viewpoint.png"), nullptr);
    EXPECT_EQ(std::string(requests[1].Part("viewpoint.png")->body), "\x89PNG\r\n\x1a\n");

    // A refused viewpoint does not take the issue away; a refused issue sends no viewpoint.
    cloud->ClearRequests();
    // The route ends in a slash that the issue's own target lacks, so the 500 falls on the
    // viewpoint request and the issue still comes back.
    cloud->Misbehave(RouteMatch{"POST", projectPath + "/Issues/"}, Misbehaviour::WithStatus(500));
    EXPECT_TRUE(client->CreateIssue(hub, project, issue, viewpoint, png.handle).has_value());
    cloud->ClearRequests();
    cloud->Misbehave(RouteMatch{"POST", projectPath + "/Issues"},
                     Misbehaviour::WithStatus(201, "{\"Title\":\"no id\"}"));
    // An answer without Id leaves nowhere to put the viewpoint: the issue is returned and only its
    // own request is sent.
    EXPECT_TRUE(client->CreateIssue(hub, project, issue, viewpoint, png.handle).has_value());
    EXPECT_EQ(cloud->RequestCount(), 1u);
    cloud->ClearRequests();
    cloud->Misbehave(RouteMatch{"POST", projectPath + "/Issues"}, Misbehaviour::WithStatus(400));
    // A 400 refuses the issue, and the viewpoint is not sent.
    EXPECT_FALSE(client->CreateIssue(hub, project, issue, viewpoint, png.handle).has_value());
    EXPECT_EQ(cloud->RequestCount(), 1u);
}

TEST_F(PellaroClientTest, IdentifiersAreWrittenInDecimalAndTheHubAsOneSegment) {
    // -2147483647 - 1 is the lowest Int32, written so because the literal 2147483648 does not fit
    // an int before negation; negative identifiers go out as signed decimal.
    client->GetIssue(GS::UniString("hub/../x y"), -5, -2147483647 - 1);
    EXPECT_EQ(OnlyRequest().target, "/v3/hubs/hub%2F..%2Fx%20y/projects/-5/Issues/-2147483648");
}

TEST_F(PellaroClientTest, WithoutATokenRequestsGoOutWithoutCredentials) {
    // The token is cleared first and a new client made after it.
    PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(GS::UniString());
    client = std::make_shared<PellaroClient>();
    EXPECT_TRUE(client->GetHubs().IsEmpty());
    // GetHubs sends no Authorization field at all, and the service's 401 answer is kept as the
    // last error.
    EXPECT_FALSE(OnlyRequest().Header("Authorization").has_value());
    EXPECT_EQ(client->GetLastError().ToUtf8().substr(0, 5), "401: ");

    cloud->ClearRequests();
    // ArchiveIssue, unlike GetHubs, still sends the field, with an empty bearer value.
    EXPECT_FALSE(client->ArchiveIssue(hub, project, 1001));
    // "Bearer " on the wire; the log trims the blank.
    EXPECT_EQ(OnlyRequest().Header("Authorization").value_or("none"), "Bearer");
}

TEST_F(PellaroClientTest, TheSharedClientIsSafeFromTwoThreads) {
    // The image editor's worker reads viewpoints while the main thread changes the token and
    // lists comments: every request carries one whole token of the two, and every one is taken.
    const std::string other = cloud->MintAccessToken();
    // Counts operations from either thread that reported failure.
    std::atomic<int> failures{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        for (int i = 0; i < 8; ++i)
            if (!client->GetViewpoint(hub, project, 1001, 3001)) ++failures;
        workerDone = true;
    });
    int sends = 0;
    // Runs at least 8 rounds and keeps going while the worker is busy; even rounds set the other
    // token and odd rounds the fixture's, so each token is set for at least four list calls.
    while (!workerDone || sends < 8) {
        PellaroAuthenticator::GetInstance()->SetAccessTokenForTesting(
            GS::UniString(sends % 2 == 0 ? other : token, CC_UTF8));
        if (client->GetIssueComments(hub, project, 1001).IsEmpty()) ++failures;
        ++sends;
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<std::string> seen;
    for (const LoggedRequest& logged : cloud->Requests()) {
        const std::string field = logged.Header("Authorization").value_or("");
        // Any other value, such as one mixing the two tokens, would mean a request read the token
        // mid-change.
        EXPECT_TRUE(field == "Bearer " + token || field == "Bearer " + other) << field;
        seen.insert(field);
    }
    // Both tokens must have reached the service.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
