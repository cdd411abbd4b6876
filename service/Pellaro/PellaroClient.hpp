#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "HttpClient/SimpleClient.hpp"
#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "Models/Requests/PatchBodies.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "Models/ViewpointRecords.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::network::multipart {
class Body;
}

namespace mirlec::services {

namespace multipart = network::multipart;

// The answer of the shared GET: the body when the status was accepted, otherwise
// "<status>: <body>".
struct GetResult {
    GS::UniString text;
    bool ok = false;
};

struct IssuePage {
    pellaro::models::XPagination pagination;
    GS::Array<pellaro::models::Issue> issues;
};

struct DownloadedFile {
    GSHandle data = nullptr;  // owned by the caller
    GS::UniString contentType;
};

// The service's REST client: one blocking operation per endpoint, on the calling thread. HTTP
// failures never raise: they give an empty array, an absent record or false. What the HTTP
// module raises (the service unreachable, a refused certificate...) reaches the caller.
class PellaroClient {
public:
    static std::shared_ptr<PellaroClient> GetInstance();

    // ---- Reads, deletes and the model move.
    GS::Array<pellaro::models::Hub> GetHubs();
    GS::Array<pellaro::models::ShortProject> GetProjects(const GS::UniString& hubId);
    std::optional<pellaro::models::Project> GetProject(const GS::UniString& hubId, Int32 projectId);
    std::optional<pellaro::models::HubUser> GetHubUser(const GS::UniString& hubId, Int32 userId);
    std::optional<IssuePage> GetIssues(const GS::UniString& hubId, Int32 projectId, Int32 pageSize,
                                       Int32 page,
                                       const mirlec::webRequestModels::GetIssues& query);
    std::optional<pellaro::models::Issue> GetIssue(const GS::UniString& hubId, Int32 projectId,
                                                   Int32 issueId);
    std::optional<pellaro::models::Viewpoint> GetViewpoint(const GS::UniString& hubId,
                                                           Int32 projectId, Int32 issueId,
                                                           Int32 viewpointId);
    GS::Array<pellaro::models::ChangeSet> GetIssueHistory(const GS::UniString& hubId,
                                                          Int32 projectId, Int32 issueId);
    GS::Array<pellaro::models::IssueAttachment> GetIssueAttachments(const GS::UniString& hubId,
                                                                    Int32 projectId, Int32 issueId);
    GS::Array<pellaro::models::Comment> GetIssueComments(const GS::UniString& hubId,
                                                         Int32 projectId, Int32 issueId);
    GS::Array<pellaro::models::Comment> GetViewpointComments(const GS::UniString& hubId,
                                                             Int32 projectId, Int32 issueId,
                                                             Int32 viewpointId);
    GS::Array<pellaro::models::Model> GetModels(const GS::UniString& hubId, Int32 projectId);
    GS::Array<pellaro::models::ModelFolder> GetModelFolders(const GS::UniString& hubId,
                                                            Int32 projectId);
    bool DeleteIssueComment(const GS::UniString& hubId, Int32 projectId, Int32 issueId,
                            Int32 commentId);
    bool DeleteViewpointComment(const GS::UniString& hubId, Int32 projectId, Int32 issueId,
                                Int32 viewpointId, Int32 commentId);
    bool DeleteIssueAttachment(const GS::UniString& hubId, Int32 projectId, Int32 issueId,
                               Int32 attachmentId);
    bool MoveModelToFolder(const GS::UniString& hubId, Int32 projectId, Int32 modelId,
                           Int32 folderId);

    // ---- Multipart uploads. Handles and lists stay the caller's; they are only read.
    std::optional<pellaro::models::Viewpoint> CreateViewpoint(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId,
        const pellaro::models::requests::put::Viewpoint& viewpoint, GSConstHandle image);
    std::optional<pellaro::models::Viewpoint> UpdateViewpoint(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId, Int32 viewpointId,
        const pellaro::models::requests::put::Viewpoint& viewpoint, GSConstHandle image);
    std::optional<pellaro::models::IssueAttachment> CreateIssueAttachment(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId, GSConstHandle data,
        const GS::UniString& contentType, const GS::UniString& name);
    std::optional<pellaro::models::Model> CreateModel(const GS::UniString& hubId, Int32 projectId,
                                                      const GS::UniString& fileName,
                                                      GSConstHandle file,
                                                      const GS::Array<Int32>* disciplineIds);
    std::optional<pellaro::models::Model> CreateModelRevision(
        const GS::UniString& hubId, Int32 projectId, Int32 modelId, const GS::UniString& fileName,
        GSConstHandle file, const GS::Array<Int32>* disciplineIds);
    // True when the service accepted the sheet (200 or 201).
    bool UploadSheet(const GS::UniString& hubId, Int32 projectId, const GS::UniString& fileName,
                     GSConstHandle file,
                     const GS::Array<pellaro::models::requests::post::Sheet>* sheets);

    // ---- Issue writes and the file download, over the HTTPS client.
    std::optional<pellaro::models::Issue> CreateIssue(
        const GS::UniString& hubId, Int32 projectId,
        const pellaro::models::requests::put::Issue& issue,
        std::optional<pellaro::models::requests::put::Viewpoint> viewpoint, GSConstHandle image);
    std::optional<pellaro::models::Issue> UpdateIssue(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId,
        const pellaro::models::requests::put::Issue& issue);
    bool PatchIssues(const GS::UniString& hubId, Int32 projectId,
                     pellaro::models::requests::patch::PatchIssues patch);
    bool ArchiveIssue(const GS::UniString& hubId, Int32 projectId, Int32 issueId);
    std::optional<pellaro::models::Comment> CreateIssueComment(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId,
        const pellaro::models::requests::put::Comment& comment);
    std::optional<pellaro::models::Comment> CreateViewpointComment(
        const GS::UniString& hubId, Int32 projectId, Int32 issueId, Int32 viewpointId,
        const pellaro::models::requests::put::Comment& comment);
    // A file from an absolute address (no credentials sent), always fetched over verified TLS
    // whatever scheme the address names, up to the deployment's download limit. Whole or nothing:
    // on any failure no data, and the reason (status, refused certificate, size...) is kept as the
    // last error.
    DownloadedFile DownloadFile(const pellaro::models::Image& image);

    // The shared GET of the reads: token, request, accepted statuses.
    GetResult Get(const GS::UniString& url, const GS::Array<Int32>& accepted);

    // The failure text of the last operation that keeps one.
    GS::UniString GetLastError() const;

    PellaroClient();

private:
    // What an endpoint does with a refused answer: keep it as the last error, or leave the last
    // error as it was.
    enum class Refusal { Kept, Ignored };
    enum class JsonVerb { Post, Put, Patch };

    void TakeToken();
    static GS::UniString ApiHost();
    static GS::UniString Address(const GS::UniString& path);
    void SetLastError(const GS::UniString& text);
    void SetLastError(Int32 status, const GS::UniString& body);

    // Every endpoint's sequence, written once. `Accept` checks the status: the body of an accepted
    // answer; otherwise nothing, and "<status>: <body>" kept as the last error when the endpoint
    // keeps one. `Exchange` takes the current token first, then sends and accepts.
    std::optional<GS::UniString> Accept(const httpclient::HttpResult& answer,
                                        const GS::Array<Int32>& accepted, Refusal refusal);
    std::optional<GS::UniString> Exchange(const std::function<httpclient::HttpResult()>& send,
                                          const GS::Array<Int32>& accepted, Refusal refusal);
    // A bodiless request over the shared client to a path on the API host.
    std::optional<GS::UniString> Call(HTTP::MessageHeader::Method::Id method,
                                      const GS::UniString& path, const GS::Array<Int32>& accepted,
                                      Refusal refusal);
    // A JSON write over the HTTPS client.
    std::optional<GS::UniString> WriteJson(JsonVerb verb, const GS::UniString& path,
                                           const std::string& body,
                                           const GS::Array<Int32>& accepted, Refusal refusal);

    std::optional<pellaro::models::Viewpoint> SendViewpoint(
        const GS::UniString& path, HTTP::MessageHeader::Method::Id method,
        const pellaro::models::requests::put::Viewpoint& viewpoint, GSConstHandle image);
    std::optional<pellaro::models::Model> SendModel(const GS::UniString& path,
                                                    const GS::UniString& fileName,
                                                    GSConstHandle file,
                                                    const GS::Array<Int32>* disciplineIds);
    // Sends a multipart body piece by piece; the accepted answer's body, or nothing when the
    // service refused it or the body is too large to send.
    std::optional<GS::UniString> SendMultipart(const GS::UniString& path,
                                               HTTP::MessageHeader::Method::Id method,
                                               const multipart::Body& body);

    std::shared_ptr<httpclient::SimpleClient> client;
    mutable std::mutex lastErrorMutex;
    GS::UniString lastError;
};

// Pieces of the service's paths.
namespace paths {
// A text placed in a path, percent-encoded as one segment.
GS::UniString Segment(const GS::UniString& text);
GS::UniString Decimal(Int32 value);
// "/v3/hubs/{hubId}/projects/{projectId}"
GS::UniString Project(const GS::UniString& hubId, Int32 projectId);
}  // namespace paths

}  // namespace mirlec::services
