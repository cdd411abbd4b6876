#pragma once

// The issue-tracking service's data, in memory, and its REST operations. Internal to the
// stand-in cloud: the server calls Handle for every request under /v3/hubs and File for every
// request under /files/.
//
// One class, its members split by store: ServiceData.cpp (the store, lookups, hubs and
// projects), ServiceDataLoading.cpp (fixtures), ServiceIssues.cpp (issues and their history),
// ServiceIssueItems.cpp (viewpoints, comments, attachments), ServiceModels.cpp (models, folders,
// sheets). ServiceRoutes.cpp holds the route table that maps a method and path onto them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "CloudClock.hpp"
#include "CloudResponse.hpp"
#include "LoggedRequest.hpp"

namespace vessik::cloud {

class ServiceData {
public:
    // Loads the fixture files of `fixtures`; throws std::runtime_error when one is missing or
    // malformed. The dates it writes are `clock`'s, which must outlive it.
    ServiceData(const std::filesystem::path& fixtures, const CloudClock& clock);

    // The address ("https://host:port") written into the file addresses the service hands out.
    void SetBaseUrl(std::string baseUrl);
    std::int32_t FirstUserId() const;

    // A request whose path starts with /v3/hubs, made by the user `userId`.
    CloudResponse Handle(const LoggedRequest& request, std::int32_t userId);

    // GET of a stored file (path under /files/), or nothing when there is none.
    std::optional<CloudResponse> File(std::string_view path) const;
    void PutFile(std::string path, std::string contentType, std::string bytes);

private:
    using Value = rapidjson::Value;
    struct StoredFile {
        std::string contentType;
        std::shared_ptr<const std::string> bytes;
    };

    // A request routed to an operation, with what its path named resolved against the store.
    struct RouteArgs {
        const LoggedRequest& request;
        std::int32_t userId = 0;
        std::string hub;                 // {hub}
        std::int32_t projectId = 0;      // {projectId}, {project}
        const Value* project = nullptr;  // {project}
        Value* issue = nullptr;          // {issue}
        Value* viewpoint = nullptr;      // {viewpoint}
        Value* model = nullptr;          // {model}
        std::string item;                // {comment}, {attachment}: as written, for the operation
    };
    using Operation = CloudResponse (ServiceData::*)(const RouteArgs&);
    // One row of the route table: a method, a path pattern ("/v3/hubs/{hub}/...", literal words
    // matched ignoring letter case) and the operation that answers it.
    struct Route {
        const char* method;
        const char* path;
        Operation operation;
    };
    static const std::vector<Route>& Routes();
    // Resolves one placeholder of a matched path into `args`; answers the error when the store
    // has no such thing.
    std::optional<CloudResponse> Bind(std::string_view placeholder, const std::string& segment,
                                      RouteArgs& args);

    // Operations, the caller holds mutex_.
    // Hubs, projects and their users (ServiceData.cpp).
    CloudResponse Hubs(const RouteArgs& route);
    CloudResponse HubUsers(const RouteArgs& route);
    CloudResponse Projects(const RouteArgs& route);
    CloudResponse Project(const RouteArgs& route);
    // Issues (ServiceIssues.cpp).
    CloudResponse ListIssues(const RouteArgs& route);
    CloudResponse CreateIssue(const RouteArgs& route);
    CloudResponse PatchIssues(const RouteArgs& route);
    CloudResponse GetIssue(const RouteArgs& route);
    CloudResponse UpdateIssue(const RouteArgs& route);
    CloudResponse ArchiveIssue(const RouteArgs& route);
    CloudResponse IssueHistory(const RouteArgs& route);
    // Viewpoints, comments and attachments (ServiceIssueItems.cpp).
    CloudResponse ListViewpoints(const RouteArgs& route);
    CloudResponse PostViewpoint(const RouteArgs& route);
    CloudResponse GetViewpoint(const RouteArgs& route);
    CloudResponse PutViewpoint(const RouteArgs& route);
    CloudResponse ListIssueComments(const RouteArgs& route);
    CloudResponse PostIssueComment(const RouteArgs& route);
    CloudResponse DeleteIssueComment(const RouteArgs& route);
    CloudResponse ListViewpointComments(const RouteArgs& route);
    CloudResponse PostViewpointComment(const RouteArgs& route);
    CloudResponse DeleteViewpointComment(const RouteArgs& route);
    CloudResponse ListAttachments(const RouteArgs& route);
    CloudResponse PostAttachment(const RouteArgs& route);
    CloudResponse DeleteAttachment(const RouteArgs& route);
    // Models, folders and sheets (ServiceModels.cpp).
    CloudResponse ListModels(const RouteArgs& route);
    CloudResponse PostModel(const RouteArgs& route);
    CloudResponse ListFolders(const RouteArgs& route);
    CloudResponse MoveModel(const RouteArgs& route);
    CloudResponse PostRevision(const RouteArgs& route);
    CloudResponse PostSheets(const RouteArgs& route);

    // Shared pieces.
    // The value's text with the server's address in place of the placeholder; `escaped`
    // writes every character beyond ASCII as \uXXXX (comments are answered so).
    std::string Render(const Value& value, bool escaped = false) const;
    const Value* FindUser(std::int32_t id) const;
    const Value* FindHub(std::string_view id) const;
    const Value* FindProject(std::string_view hub, std::int32_t id) const;
    Value* FindIssue(std::int32_t project, std::int32_t id);
    Value* FindModel(std::int32_t project, std::int32_t id);
    std::string ApplyIssueBody(Value& issue, const Value& body, const Value& project);
    void Touch(Value& issue, std::int32_t userId);
    void AddChangeSet(Value& issue, std::int32_t userId, const char* changeType,
                      const Value* before);
    Value MakeUserCopy(std::int32_t id);
    Value MakeComment(std::int32_t authorId, std::string_view text, std::string_view date,
                      std::int32_t id);
    Value MakeImage(std::int32_t viewpointId, std::string_view bytes);
    std::string ApplyViewpointBody(Value& viewpoint, const Value& body);
    CloudResponse WriteViewpoint(const RouteArgs& route, Value* viewpoint);  // null: a new one
    CloudResponse AddComment(Value& comments, const RouteArgs& route);
    CloudResponse RemoveComment(Value& comments, const RouteArgs& route);
    CloudResponse WriteModel(const RouteArgs& route, Value* model);  // null: a new model
    void Load(const std::filesystem::path& fixtures);

    // Stands for the server's address in stored addresses; Render writes the real one.
    static constexpr std::string_view kBasePlaceholder = "{{base}}";

    const CloudClock& clock_;
    mutable std::mutex mutex_;
    rapidjson::Document store_;
    std::string baseUrl_;
    std::map<std::string, StoredFile, std::less<>> files_;
    std::int32_t nextIssueId_ = 1;
    std::int32_t nextViewpointId_ = 1;
    std::int32_t nextCommentId_ = 1;
    std::int32_t nextAttachmentId_ = 1;
    std::int32_t nextModelId_ = 1;
    std::int32_t nextSheetId_ = 1;
    std::int32_t nextImage_ = 1;
};

}  // namespace vessik::cloud
