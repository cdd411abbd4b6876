#include "Pellaro/PellaroClient.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "Authentication/PellaroAuthenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "InputOutput/URI.hpp"
#include "Json/Serialization.hpp"
#include "Pellaro/AcceptedStatuses.hpp"
#include "Shared/Singleton.hpp"
#include "Url/Url.hpp"

namespace mirlec::services {

using namespace pellaro::models;
namespace Method = HTTP::MessageHeader::Method;

namespace {

// Builds the failure text kept as the last error or returned by a failed Get, e.g. status 404 with
// body "Not found" gives "404: Not found".
GS::UniString StatusText(Int32 status, const GS::UniString& body) {
    return GS::UniString(std::to_string(status)) + ": " + body;
}

// pageSize × (page − 1) + 1, kept within the 32-bit range instead of wrapping.
Int32 StartRecord(Int32 pageSize, Int32 page) {
    // The product is taken in 64 bits, e.g. pageSize 25, page 3 gives 25 × 2 + 1 = 51; page 0
    // gives −24, and pageSize 2147483647 with page 3 is clamped to 2147483647.
    const Int64 start = static_cast<Int64>(pageSize) * (static_cast<Int64>(page) - 1) + 1;
    return static_cast<Int32>(std::clamp<Int64>(start, std::numeric_limits<Int32>::min(),
                                                std::numeric_limits<Int32>::max()));
}

void AddIds(httpclient::NameValueList& query, const char* name,
            const Mirlec::Json::ArrayProperty<Int32>& ids) {
    // Each id becomes its own field with the same name, e.g. ids {3, 7} give name=3 and name=7; an
    // empty list adds nothing.
    for (const Int32 id : ids) query.PushNew(GS::UniString(name), paths::Decimal(id));
}

void AddDate(httpclient::NameValueList& query, const char* name,
             const Mirlec::Json::Property<Mirlec::Json::DateTime>& date) {
    // An unset date adds no field; a set one is sent as ISO 8601 text.
    if (date.HasValue())
        query.PushNew(GS::UniString(name), TIGetISO8601TimeString(date.Get().Time(), false));
}

}  // namespace

GS::UniString paths::Segment(const GS::UniString& text) {
    // The UTF-8 bytes of the text are what PercentEncode receives.
    return GS::UniString(network::PercentEncode(text.ToUtf8()));
}

GS::UniString paths::Decimal(Int32 value) {
    // Plain decimal from std::to_string, with a leading minus for negatives, e.g. -5 gives "-5".
    return GS::UniString(std::to_string(value));
}

GS::UniString paths::Project(const GS::UniString& hubId, Int32 projectId) {
    // For example hub "h1" and project 42 give "/v3/hubs/h1/projects/42".
    return GS::UniString("/v3/hubs/") + Segment(hubId) + "/projects/" + Decimal(projectId);
}

std::shared_ptr<PellaroClient> PellaroClient::GetInstance() {
    // Every caller of GetInstance shares the one instance held by shared::Singleton.
    return shared::Singleton<PellaroClient>::Get();
}

PellaroClient::PellaroClient() : client(std::make_shared<httpclient::SimpleClient>()) {}

void PellaroClient::TakeToken() {
    // Called before each exchange so a refreshed token goes out with the next request;
    // SetBearerToken leaves the stored field as it is when the token has not changed.
    client->SetBearerToken(authentication::PellaroAuthenticator::GetInstance()->GetAccessToken());
}

GS::UniString PellaroClient::ApiHost() {
    if (!ConfigService::GetInstance()->GetConfiguration().has_value()) return GS::UniString();
    return configuration::DeploymentSettings::Current().apiHost;
}

GS::UniString PellaroClient::Address(const GS::UniString& path) {
    return GS::UniString("https://") + ApiHost() + path;
}

void PellaroClient::SetLastError(const GS::UniString& text) {
    // The lock makes a reader on another thread see either the old or the new text as a whole.
    std::lock_guard lock(lastErrorMutex);
    lastError = text;
}

void PellaroClient::SetLastError(Int32 status, const GS::UniString& body) {
    SetLastError(StatusText(status, body));
}

GS::UniString PellaroClient::GetLastError() const {
    std::lock_guard lock(lastErrorMutex);
    return lastError;
}

std::optional<GS::UniString> PellaroClient::Accept(const httpclient::HttpResult& answer,
                                                   const GS::Array<Int32>& accepted,
                                                   Refusal refusal) {
    // Statuses are matched exactly: with only200 a 201 or 204 is refused. With Refusal::Ignored
    // the previous last error stays in place.
    if (accepted.Contains(answer.status)) return answer.body;
    if (refusal == Refusal::Kept) SetLastError(answer.status, answer.body);
    return std::nullopt;
}

std::optional<GS::UniString> PellaroClient::Exchange(
    const std::function<httpclient::HttpResult()>& send, const GS::Array<Int32>& accepted,
    Refusal refusal) {
    // The token is taken just before the request is built, so every exchange carries the
    // authenticator's current one.
    TakeToken();
    return Accept(send(), accepted, refusal);
}

std::optional<GS::UniString> PellaroClient::Call(Method::Id method, const GS::UniString& path,
                                                 const GS::Array<Int32>& accepted,
                                                 Refusal refusal) {
    // The lambda captures path and method by reference; it only runs inside Exchange, while both
    // are still alive.
    return Exchange([&] { return client->Request(Address(path), method); }, accepted, refusal);
}

GetResult PellaroClient::Get(const GS::UniString& url, const GS::Array<Int32>& accepted) {
    httpclient::HttpResult answer;
    // The lambda also copies the answer into `answer`, because Exchange returns only the body; the
    // status and body of a refused answer are needed below. Refusal::Ignored: the failure goes
    // back in the GetResult, not into the last error.
    const auto body = Exchange([&] { return answer = client->Request(url, Method::Get); }, accepted,
                               Refusal::Ignored);
    if (body) return GetResult{*body, true};
    // A refused 403 with body "denied" gives {"403: denied", false}.
    return GetResult{StatusText(answer.status, answer.body), false};
}

GS::Array<Hub> PellaroClient::GetHubs() {
    const auto body = Call(Method::Get, "/v3/hubs", only200, Refusal::Kept);
    // A refused answer and an empty hub list both give an empty array; only the refusal sets the
    // last error.
    return body ? Mirlec::Json::DeserializeArray<Hub>(*body) : GS::Array<Hub>();
}

GS::Array<ShortProject> PellaroClient::GetProjects(const GS::UniString& hubId) {
    const auto body =
        Call(Method::Get, GS::UniString("/v3/hubs/") + paths::Segment(hubId) + "/projects", only200,
             Refusal::Kept);
    return body ? Mirlec::Json::DeserializeArray<ShortProject>(*body) : GS::Array<ShortProject>();
}

std::optional<Project> PellaroClient::GetProject(const GS::UniString& hubId, Int32 projectId) {
    const auto body = Call(Method::Get, paths::Project(hubId, projectId), only200, Refusal::Kept);
    if (!body) return std::nullopt;
    // A body that does not deserialize gives nullopt without touching the last error.
    std::optional<Project> project = Mirlec::Json::TryDeserialize<Project>(*body);
    // The project is tagged with the hub id it was asked for.
    if (project) project->Hub.Set(hubId);
    return project;
}

std::optional<HubUser> PellaroClient::GetHubUser(const GS::UniString& hubId, Int32 userId) {
    // The hub's whole user list is fetched and searched here; 200 and 201 both count, and a
    // refusal leaves the last error as it was, since Get ignores it.
    const GetResult answer =
        Get(Address(GS::UniString("/v3/hubs/") + paths::Segment(hubId) + "/users"), okOrCreated);
    if (!answer.ok) return std::nullopt;
    for (const HubUser& user : Mirlec::Json::DeserializeArray<HubUser>(answer.text)) {
        // A user missing a User or an Id is skipped; the first user whose id matches is returned.
        if (user.User.HasValue() && user.User.Get().Id.HasValue() &&
            user.User.Get().Id.Get() == userId)
            return user;
    }
    return std::nullopt;
}

std::optional<IssuePage> PellaroClient::GetIssues(const GS::UniString& hubId, Int32 projectId,
                                                  Int32 pageSize, Int32 page,
                                                  const mirlec::webRequestModels::GetIssues& q) {
    // Taken here because this request goes through RequestWithHeaders directly rather than through
    // Exchange.
    TakeToken();
    httpclient::NameValueList query;
    // For example pageSize 50 and page 2 send startRecord=51 and returnCount=50.
    query.PushNew(GS::UniString("startRecord"), paths::Decimal(StartRecord(pageSize, page)));
    query.PushNew(GS::UniString("returnCount"), paths::Decimal(pageSize));
    if (q.Sort.HasValue()) query.PushNew(GS::UniString("sort"), q.Sort.Get());
    if (q.AssignedToUserId.HasValue())
        query.PushNew(GS::UniString("assignedToUserId"), paths::Decimal(q.AssignedToUserId.Get()));
    if (q.PriorityId.HasValue())
        query.PushNew(GS::UniString("priorityId"), paths::Decimal(q.PriorityId.Get()));
    if (q.StatusId.HasValue())
        query.PushNew(GS::UniString("statusId"), paths::Decimal(q.StatusId.Get()));
    if (q.Filters_Term.HasValue())
        query.PushNew(GS::UniString("filters.term"), q.Filters_Term.Get());
    if (q.Filters_Description.HasValue())
        query.PushNew(GS::UniString("filters.description"), q.Filters_Description.Get());
    // Id lists repeat their name once per id; the issue groups, being text, are added in the loop
    // just below.
    AddIds(query, "filters.assignedToUserIds", q.Filters_AssignedToUserIds);
    AddIds(query, "filters.authorUserIds", q.Filters_AuthorUserIds);
    for (const GS::UniString& group : q.Filters_IssueGroups)
        query.PushNew(GS::UniString("filters.issueGroups"), group);
    AddIds(query, "filters.priorityIds", q.Filters_PriorityIds);
    AddIds(query, "filters.projectPhaseIds", q.Filters_ProjectPhaseIds);
    AddIds(query, "filters.confidentialityIds", q.Filters_ConfidentialityIds);
    AddIds(query, "filters.projectZoneIds", q.Filters_ProjectZoneIds);
    AddIds(query, "filters.statusIds", q.Filters_StatusIds);
    AddIds(query, "filters.disciplineIds", q.Filters_DisciplineIds);
    AddIds(query, "filters.typeIds", q.Filters_TypeIds);
    AddDate(query, "filters.creationDateStart", q.Filters_CreationDateStart);
    AddDate(query, "filters.creationDateEnd", q.Filters_CreationDateEnd);
    AddDate(query, "filters.dueDateStart", q.Filters_DueDateStart);
    AddDate(query, "filters.dueDateEnd", q.Filters_DueDateEnd);
    AddIds(query, "filters.customAttributes", q.Filters_CustomAttributes);

    httpclient::NameValueList headers;
    // The path already carries its own query text, and `query` is passed separately; afterwards
    // `headers` holds the answer's fields.
    const auto answer =
        client->RequestWithHeaders(Address(paths::Project(hubId, projectId) +
                                           "/Issues?additionalIncludes=Viewpoints,ClashGroup"),
                                   query, headers, Method::Get);

    const GS::UniString* pagination = nullptr;
    // Field names are compared case-insensitively, and the first match is used.
    for (const auto& field : headers) {
        if (field.first.IsEqual("x-pagination", GS::CaseInsensitive)) {
            pagination = &field.second;
            break;
        }
    }
    // The paging header is looked for first: an answer without one fails as such, whatever
    // its status.
    if (pagination == nullptr) {
        // A 401 without the header therefore leaves this text as the last error, not "401: ...".
        SetLastError(GS::UniString("No x-pagination returned"));
        return std::nullopt;
    }
    // Only once the header is found does the status decide; a refused status is kept as the last
    // error.
    const auto body = Accept(answer, only200, Refusal::Kept);
    if (!body) return std::nullopt;
    IssuePage result;
    result.issues = Mirlec::Json::DeserializeArray<Issue>(*body);
    // The header's value is read as JSON; `pagination` points into `headers`, which lives until
    // the return.
    result.pagination = Mirlec::Json::Deserialize<XPagination>(*pagination);
    return result;
}

std::optional<Issue> PellaroClient::GetIssue(const GS::UniString& hubId, Int32 projectId,
                                             Int32 issueId) {
    const auto body =
        Call(Method::Get, paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId),
             only200, Refusal::Kept);
    if (!body) return std::nullopt;
    Issue issue = Mirlec::Json::Deserialize<Issue>(*body);
    GS::Array<Viewpoint> readAgain;
    // Each listed viewpoint is read again with its own request through GetViewpoint. One that is
    // refused is dropped, and the last error is not touched, so the issue can come back with fewer
    // viewpoints than the service listed.
    for (const Viewpoint& viewpoint : issue.Viewpoints) {
        // A viewpoint without an identifier cannot be asked for.
        if (!viewpoint.Id.HasValue()) continue;
        if (auto full = GetViewpoint(hubId, projectId, issueId, viewpoint.Id.Get()))
            readAgain.Push(std::move(*full));
    }
    // The list is replaced by the viewpoints read again, in their original order.
    issue.Viewpoints.Set(readAgain);
    return issue;
}

std::optional<Viewpoint> PellaroClient::GetViewpoint(const GS::UniString& hubId, Int32 projectId,
                                                     Int32 issueId, Int32 viewpointId) {
    const GetResult answer =
        Get(Address(paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                    "/Viewpoints/" + paths::Decimal(viewpointId)),
            okOrCreated);
    // Any refusal, 200 and 201 aside, gives nullopt; the "<status>: <body>" text of GetResult is
    // discarded here.
    if (!answer.ok) return std::nullopt;
    return Mirlec::Json::Deserialize<Viewpoint>(answer.text);
}

GS::Array<ChangeSet> PellaroClient::GetIssueHistory(const GS::UniString& hubId, Int32 projectId,
                                                    Int32 issueId) {
    const GetResult answer = Get(Address(paths::Project(hubId, projectId) + "/Issues/" +
                                         paths::Decimal(issueId) + "/History"),
                                 okOrCreated);
    if (!answer.ok) return {};
    // Only the history's change sets are returned; a refused answer gives an empty array.
    return Mirlec::Json::Deserialize<History>(answer.text).ChangeSets.Items();
}

GS::Array<IssueAttachment> PellaroClient::GetIssueAttachments(const GS::UniString& hubId,
                                                              Int32 projectId, Int32 issueId) {
    const GetResult answer = Get(Address(paths::Project(hubId, projectId) + "/Issues/" +
                                         paths::Decimal(issueId) + "/Attachments"),
                                 okOrCreated);
    if (!answer.ok) return {};
    return Mirlec::Json::DeserializeArray<IssueAttachment>(answer.text);
}

GS::Array<Comment> PellaroClient::GetIssueComments(const GS::UniString& hubId, Int32 projectId,
                                                   Int32 issueId) {
    const GetResult answer = Get(Address(paths::Project(hubId, projectId) + "/Issues/" +
                                         paths::Decimal(issueId) + "/Comments"),
                                 okOrCreated);
    if (!answer.ok) return {};
    return Mirlec::Json::DeserializeArray<Comment>(answer.text);
}

GS::Array<Comment> PellaroClient::GetViewpointComments(const GS::UniString& hubId, Int32 projectId,
                                                       Int32 issueId, Int32 viewpointId) {
    const GetResult answer =
        Get(Address(paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                    "/Viewpoints/" + paths::Decimal(viewpointId) + "/Comments"),
            okOrCreated);
    if (!answer.ok) return {};
    return Mirlec::Json::DeserializeArray<Comment>(answer.text);
}

GS::Array<Model> PellaroClient::GetModels(const GS::UniString& hubId, Int32 projectId) {
    const GetResult answer =
        Get(Address(paths::Project(hubId, projectId) + "/Models"), okOrCreated);
    if (!answer.ok) return {};
    return Mirlec::Json::DeserializeArray<Model>(answer.text);
}

GS::Array<ModelFolder> PellaroClient::GetModelFolders(const GS::UniString& hubId, Int32 projectId) {
    const auto body = Call(Method::Get, paths::Project(hubId, projectId) + "/models/folders",
                           only200, Refusal::Kept);
    return body ? Mirlec::Json::DeserializeArray<ModelFolder>(*body) : GS::Array<ModelFolder>();
}

bool PellaroClient::DeleteIssueComment(const GS::UniString& hubId, Int32 projectId, Int32 issueId,
                                       Int32 commentId) {
    // A delete counts 200 or 201 as success, and a refused delete leaves the last error unchanged,
    // so false is the caller's only sign.
    return Call(Method::Delete,
                paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                    "/Comments/" + paths::Decimal(commentId),
                okOrCreated, Refusal::Ignored)
        .has_value();
}

bool PellaroClient::DeleteViewpointComment(const GS::UniString& hubId, Int32 projectId,
                                           Int32 issueId, Int32 viewpointId, Int32 commentId) {
    return Call(Method::Delete,
                paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                    "/Viewpoints/" + paths::Decimal(viewpointId) + "/Comments/" +
                    paths::Decimal(commentId),
                okOrCreated, Refusal::Ignored)
        .has_value();
}

bool PellaroClient::DeleteIssueAttachment(const GS::UniString& hubId, Int32 projectId,
                                          Int32 issueId, Int32 attachmentId) {
    return Call(Method::Delete,
                paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                    "/Attachments/" + paths::Decimal(attachmentId),
                okOrCreated, Refusal::Ignored)
        .has_value();
}

bool PellaroClient::MoveModelToFolder(const GS::UniString& hubId, Int32 projectId, Int32 modelId,
                                      Int32 folderId) {
    // For example folderId 12 gives {"FolderId": 12}; the number comes from to_string, so nothing
    // needs escaping.
    const std::string body = "{\"FolderId\": " + std::to_string(folderId) + "}";
    const GS::UniString address =
        Address(paths::Project(hubId, projectId) + "/models/" + paths::Decimal(modelId));
    // Goes through Exchange, so the current token is set before the PUT; only 200 counts, and a
    // refusal is kept as the last error.
    return Exchange(
               [&] {
                   // The body's bytes and length are read during the call; body and address are
                   // captured by reference and outlive it.
                   return client->Send(address, body.data(), static_cast<Int32>(body.size()),
                                       "application/json", Method::Put);
               },
               only200, Refusal::Kept)
        .has_value();
}

}  // namespace mirlec::services
