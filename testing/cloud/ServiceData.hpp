#pragma once

// The issue-tracking service's data, in memory, and its REST operations. Internal to the
// stand-in cloud: the server calls Handle for every request under /v3/hubs and File for every
// request under /files/.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "CloudResponse.hpp"
#include "LoggedRequest.hpp"

namespace vessik::cloud {

class ServiceData {
public:
    // Loads the fixture files of `fixtures`; throws std::runtime_error when one is missing or
    // malformed.
    explicit ServiceData(const std::filesystem::path& fixtures);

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
    // Operations; the caller holds mutex_.
    CloudResponse Hubs() const;
    CloudResponse Projects(std::string_view hub) const;
    CloudResponse Project(std::string_view hub, std::int32_t project) const;
    CloudResponse HubUsers(std::string_view hub) const;
    CloudResponse ListIssues(const Value& project, const LoggedRequest& request) const;
    CloudResponse CreateIssue(const Value& project, const LoggedRequest& request,
                              std::int32_t userId);
    CloudResponse UpdateIssue(const Value& project, Value& issue, const LoggedRequest& request,
                              std::int32_t userId);
    CloudResponse PatchIssues(const Value& project, const LoggedRequest& request,
                              std::int32_t userId);
    CloudResponse ArchiveIssue(Value& issue, const LoggedRequest& request, std::int32_t userId);
    CloudResponse PostViewpoint(Value& issue, Value* viewpoint, const LoggedRequest& request,
                                std::int32_t userId);
    CloudResponse PostComment(Value& comments, const LoggedRequest& request, std::int32_t userId);
    CloudResponse PostAttachment(Value& issue, const LoggedRequest& request);
    CloudResponse PostModel(const Value& project, Value* model, const LoggedRequest& request);
    CloudResponse MoveModel(const Value& project, Value& model, const LoggedRequest& request);
    CloudResponse PostSheets(const Value& project, const LoggedRequest& request);

    // Shared pieces.
    std::string Render(const Value& value) const;
    const Value* FindUser(std::int32_t id) const;
    const Value* FindHub(std::string_view id) const;
    const Value* FindProject(std::string_view hub, std::int32_t id) const;
    Value* FindIssue(std::int32_t project, std::int32_t id);
    std::string ApplyIssueBody(Value& issue, const Value& body, const Value& project);
    void Touch(Value& issue, std::int32_t userId);
    void AddChangeSet(Value& issue, std::int32_t userId, const char* changeType,
                      const Value* before);
    Value MakeUserCopy(std::int32_t id);
    Value MakeComment(std::int32_t authorId, std::string_view text, std::string_view date,
                      std::int32_t id);
    Value MakeImage(std::int32_t viewpointId, std::string_view bytes);
    std::string ApplyViewpointBody(Value& viewpoint, const Value& body);
    void Load(const std::filesystem::path& fixtures);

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
