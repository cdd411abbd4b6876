#include "ServiceData.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "JsonHelpers.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

using namespace json;

namespace {

// A 1x1 PNG: the snapshot and picture files of the fixtures.
constexpr unsigned char kPixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x30, 0x48, 0x98, 0xf0, 0x1f, 0x00, 0x04, 0x04, 0x02, 0x20, 0xe4, 0xf2,
    0xa5, 0x82, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
constexpr std::string_view kBasePlaceholder = "{{base}}";
constexpr const char* kFarFuture = "2099-01-01T00:00:00Z";

std::string PixelPng() {
    return std::string(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("stand-in cloud: cannot read fixture " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ParseFixture(rapidjson::Document& doc, const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsArray())
        throw std::runtime_error("stand-in cloud: fixture " + file.string() +
                                 " is not a JSON array");
}

// Issue members in the order the service writes them.
constexpr const char* kIssueOrder[] = {"Id",
                                       "ProjectId",
                                       "Title",
                                       "Number",
                                       "Description",
                                       "Group",
                                       "Author",
                                       "AssignedTo",
                                       "LastModificationAuthor",
                                       "LastModificationDate",
                                       "DueDate",
                                       "CreationDate",
                                       "ClosingDate",
                                       "DefaultViewpointId",
                                       "Disciplines",
                                       "ProjectPhase",
                                       "ProjectZone",
                                       "Priority",
                                       "Status",
                                       "Type",
                                       "Confidentiality",
                                       "NotifyList",
                                       "CustomAttributes",
                                       "CreationSource",
                                       "Viewpoints"};
constexpr const char* kViewpointOrder[] = {"Id",
                                           "IssueId",
                                           "ViewType",
                                           "Image",
                                           "PerspectiveCamera",
                                           "OrthogonalCamera",
                                           "Pinpoint",
                                           "Source",
                                           "ViewName",
                                           "ModelName",
                                           "Comments",
                                           "ViewUniqueId",
                                           "WasCreatedFromSheetInstance",
                                           "ViewStateSummary",
                                           "ViewState"};

// Issue properties whose changes the history records, with how each is shown.
struct Tracked {
    const char* key;
    const char* property;
};
constexpr Tracked kTracked[] = {
    {"Title", "Title"},      {"Description", "Description"}, {"Group", "Group"},
    {"DueDate", "DueDate"},  {"AssignedTo", "AssignedTo"},   {"ProjectPhase", "Phase"},
    {"ProjectZone", "Zone"}, {"Priority", "Priority"},       {"Status", "Status"},
    {"Type", "Type"},        {"Disciplines", "Disciplines"}};

std::string DisplayText(const rapidjson::Value* value) {
    if (value == nullptr || value->IsNull()) return {};
    if (value->IsString()) return value->GetString();
    if (value->IsArray()) {
        std::string joined;
        for (const auto& element : value->GetArray()) {
            if (!joined.empty()) joined += ", ";
            joined += DisplayText(&element);
        }
        return joined;
    }
    if (value->IsObject()) {
        if (const auto* name = Get(*value, "Name"); name && name->IsString())
            return name->GetString();
        const auto* first = Get(*value, "FirstName");
        const auto* last = Get(*value, "LastName");
        if (first && last && first->IsString() && last->IsString())
            return std::string(first->GetString()) + " " + last->GetString();
    }
    return ToText(*value);
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return ToLower(haystack).find(ToLower(needle)) != std::string::npos;
}

}  // namespace

ServiceData::ServiceData(const std::filesystem::path& fixtures) {
    Load(fixtures);
}

void ServiceData::SetBaseUrl(std::string baseUrl) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(baseUrl);
}

std::int32_t ServiceData::FirstUserId() const {
    std::lock_guard lock(mutex_);
    const Value& users = store_["users"];
    if (users.Empty()) return 0;
    return IntOf(Get(users[0], "Id")).value_or(0);
}

std::optional<CloudResponse> ServiceData::File(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return CloudResponse::Text(200, *it->second.bytes, it->second.contentType);
}

void ServiceData::PutFile(std::string path, std::string contentType, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[std::move(path)] = {std::move(contentType),
                               std::make_shared<const std::string>(std::move(bytes))};
}

// ---------------------------------------------------------------------------------------------
// Loading

void ServiceData::Load(const std::filesystem::path& fixtures) {
    store_.SetObject();
    auto& a = store_.GetAllocator();
    for (const char* key :
         {"users", "teams", "hubs", "projects", "issues", "models", "folders", "sheets"})
        store_.AddMember(rapidjson::StringRef(key), Value(rapidjson::kArrayType), a);

    rapidjson::Document users, teams, hubs, projects, settings, issues, models, folders;
    ParseFixture(users, fixtures / "users.json");
    ParseFixture(teams, fixtures / "teams.json");
    ParseFixture(hubs, fixtures / "hubs.json");
    ParseFixture(projects, fixtures / "projects.json");
    ParseFixture(settings, fixtures / "project-settings.json");
    ParseFixture(issues, fixtures / "issues.json");
    ParseFixture(models, fixtures / "models.json");
    ParseFixture(folders, fixtures / "folders.json");

    for (const auto& user : users.GetArray()) store_["users"].PushBack(Value(user, a), a);
    for (const auto& team : teams.GetArray()) store_["teams"].PushBack(Value(team, a), a);

    for (const auto& source : hubs.GetArray()) {
        Value hub(rapidjson::kObjectType);
        for (const char* key : {"Id", "Name", "CreationDate"})
            if (const auto* v = Get(source, key)) Put(hub, key, Value(*v, a), a);
        if (auto author = IntOf(Get(source, "AuthorId")))
            Put(hub, "Author", MakeUserCopy(*author), a);
        if (const auto* image = Get(source, "Image")) Put(hub, "Image", Value(*image, a), a);
        Value members(rapidjson::kArrayType);
        if (const auto* list = Get(source, "Members"); list && list->IsArray()) {
            for (const auto& member : list->GetArray()) {
                Value hubUser(rapidjson::kObjectType);
                Put(hubUser, "User", MakeUserCopy(IntOf(Get(member, "UserId")).value_or(0)), a);
                for (const char* key : {"Role", "LastWebLogin", "LastAddinLogin",
                                        "LastHubProjectActivity", "IsActivated"})
                    if (const auto* v = Get(member, key)) Put(hubUser, key, Value(*v, a), a);
                members.PushBack(hubUser, a);
            }
        }
        Put(hub, "_Members", std::move(members), a);
        store_["hubs"].PushBack(hub, a);
    }

    for (const auto& source : projects.GetArray()) {
        Value project(rapidjson::kObjectType);
        for (const char* key : {"Id", "Name", "Hub", "CreationDate"})
            if (const auto* v = Get(source, key)) Put(project, key, Value(*v, a), a);
        if (auto author = IntOf(Get(source, "AuthorId")))
            Put(project, "Author", MakeUserCopy(*author), a);
        if (const auto* image = Get(source, "Image")) Put(project, "Image", Value(*image, a), a);
        const auto projectId = IntOf(Get(source, "Id"));
        for (const auto& s : settings.GetArray()) {
            if (IntOf(Get(s, "ProjectId")) != projectId) continue;
            Value copy(s, a);
            Erase(copy, "ProjectId");
            Put(project, "ProjectSettings", std::move(copy), a);
        }
        for (const char* key :
             {"IssuesGroups", "Disciplines", "Priorities", "Statuses", "Types", "Phases", "Zones"})
            Put(project, key, Value(*GetOr(source, key, EmptyArray()), a), a);
        Value projectUsers(rapidjson::kArrayType), projectTeams(rapidjson::kArrayType);
        for (const auto& id : GetOr(source, "UserIds", EmptyArray())->GetArray())
            if (id.IsInt()) projectUsers.PushBack(MakeUserCopy(id.GetInt()), a);
        for (const auto& id : GetOr(source, "TeamIds", EmptyArray())->GetArray())
            if (const Value* team = id.IsInt() ? FindById(store_["teams"], id.GetInt()) : nullptr)
                projectTeams.PushBack(Value(*team, a), a);
        Put(project, "Users", std::move(projectUsers), a);
        Put(project, "Teams", std::move(projectTeams), a);
        for (const char* key : {"ProjectCustomAttributes", "ProjectSystemAttributeNames"})
            Put(project, key, Value(*GetOr(source, key, EmptyArray()), a), a);
        store_["projects"].PushBack(project, a);
    }

    for (const auto& source : folders.GetArray()) {
        Value folder(rapidjson::kObjectType);
        Put(folder, "Id", Value(*GetOr(source, "Id", Null()), a), a);
        Put(folder, "Name", Value(*GetOr(source, "Name", Null()), a), a);
        Put(folder, "_ProjectId", Value(*GetOr(source, "ProjectId", Null()), a), a);
        store_["folders"].PushBack(folder, a);
    }

    for (const auto& source : models.GetArray()) {
        const auto projectId = IntOf(Get(source, "ProjectId")).value_or(0);
        Value* project = nullptr;
        for (auto& p : store_["projects"].GetArray())
            if (IntOf(Get(p, "Id")) == projectId) project = &p;
        if (project == nullptr) throw std::runtime_error("stand-in cloud: model of no project");
        Value model(rapidjson::kObjectType);
        Put(model, "LastModificationDate", Value(*GetOr(source, "LastModificationDate", Null()), a),
            a);
        Put(model, "CurrentRevisionNumber",
            Value(*GetOr(source, "CurrentRevisionNumber", Null()), a), a);
        Value disciplines(rapidjson::kArrayType);
        for (const auto& id : GetOr(source, "Disciplines", EmptyArray())->GetArray())
            if (const Value* d =
                    id.IsInt() ? FindById((*project)["Disciplines"], id.GetInt()) : nullptr)
                disciplines.PushBack(Value(*d, a), a);
        Put(model, "Disciplines", std::move(disciplines), a);
        Put(model, "Id", Value(*GetOr(source, "Id", Null()), a), a);
        Put(model, "Name", Value(*GetOr(source, "Name", Null()), a), a);
        if (auto folderId = IntOf(Get(source, "FolderId")))
            if (const Value* folder = FindById(store_["folders"], *folderId))
                Put(model, "Folder", PublicCopy(*folder, a), a);
        Put(model, "_ProjectId", Value(projectId), a);
        nextModelId_ = std::max(nextModelId_, IntOf(Get(model, "Id")).value_or(0) + 1);
        store_["models"].PushBack(model, a);
    }

    for (const auto& source : issues.GetArray()) {
        const auto projectId = IntOf(Get(source, "ProjectId")).value_or(0);
        const Value* project = nullptr;
        for (const auto& p : store_["projects"].GetArray())
            if (IntOf(Get(p, "Id")) == projectId) project = &p;
        if (project == nullptr) throw std::runtime_error("stand-in cloud: issue of no project");
        const std::int32_t id = IntOf(Get(source, "Id")).value_or(0);

        Value issue(rapidjson::kObjectType);
        Put(issue, "Id", Value(id), a);
        Put(issue, "ProjectId", Value(projectId), a);
        Put(issue, "Number", Value(IntOf(Get(source, "Number")).value_or(0)), a);
        const std::string error = ApplyIssueBody(issue, source, *project);
        if (!error.empty())
            throw std::runtime_error("stand-in cloud: fixture issue " + std::to_string(id) + ": " +
                                     error);
        const std::int32_t author = IntOf(Get(source, "AuthorId")).value_or(0);
        Put(issue, "Author", MakeUserCopy(author), a);
        Put(issue, "LastModificationAuthor",
            MakeUserCopy(IntOf(Get(source, "LastModificationAuthorId")).value_or(author)), a);
        for (const char* key :
             {"CreationDate", "LastModificationDate", "ClosingDate", "CreationSource"})
            if (const auto* v = Get(source, key)) Put(issue, key, Value(*v, a), a);

        Value viewpoints(rapidjson::kArrayType);
        for (const auto& v : GetOr(source, "Viewpoints", EmptyArray())->GetArray()) {
            Value viewpoint(v, a);
            const std::int32_t viewpointId = IntOf(Get(v, "Id")).value_or(0);
            Erase(viewpoint, "Snapshot");
            Put(viewpoint, "IssueId", Value(id), a);
            Value comments(rapidjson::kArrayType);
            for (const auto& c : GetOr(v, "Comments", EmptyArray())->GetArray())
                comments.PushBack(
                    MakeComment(IntOf(Get(c, "AuthorId")).value_or(0), StringOf(Get(c, "Comment")),
                                StringOf(Get(c, "CreationDate")), IntOf(Get(c, "Id")).value_or(0)),
                    a);
            Put(viewpoint, "Comments", std::move(comments), a);
            if (const auto* state = Get(viewpoint, "ViewState");
                state && !Get(viewpoint, "ViewStateSummary"))
                Put(viewpoint, "ViewStateSummary", SummaryOf(*state, a), a);
            if (const auto* snapshot = Get(v, "Snapshot"); snapshot && snapshot->IsTrue())
                Put(viewpoint, "Image", MakeImage(viewpointId, PixelPng()), a);
            Reorder(viewpoint, kViewpointOrder, a);
            nextViewpointId_ = std::max(nextViewpointId_, viewpointId + 1);
            viewpoints.PushBack(viewpoint, a);
        }
        Put(issue, "Viewpoints", std::move(viewpoints), a);

        Value comments(rapidjson::kArrayType);
        for (const auto& c : GetOr(source, "Comments", EmptyArray())->GetArray())
            comments.PushBack(
                MakeComment(IntOf(Get(c, "AuthorId")).value_or(0), StringOf(Get(c, "Comment")),
                            StringOf(Get(c, "CreationDate")), IntOf(Get(c, "Id")).value_or(0)),
                a);
        Put(issue, "_Comments", std::move(comments), a);

        Value attachments(rapidjson::kArrayType);
        for (const auto& at : GetOr(source, "Attachments", EmptyArray())->GetArray()) {
            const std::int32_t attachmentId = IntOf(Get(at, "Id")).value_or(0);
            const std::string name = StringOf(Get(at, "Name"));
            const std::string path =
                "/files/attachments/" + std::to_string(attachmentId) + "/" + PercentEncode(name);
            files_[path] = {StringOf(Get(at, "ContentType")),
                            std::make_shared<const std::string>(StringOf(Get(at, "Text")))};
            Value attachment(rapidjson::kObjectType);
            Put(attachment, "Id", Value(attachmentId), a);
            Put(attachment, "Name", Text(name, a), a);
            Put(attachment, "Date", Value(IntOf(Get(at, "Date")).value_or(0)), a);
            Put(attachment, "Url", Text(std::string(kBasePlaceholder) + path, a), a);
            Put(attachment, "UrlExpirationDate", Value(std::numeric_limits<std::int32_t>::max()),
                a);
            attachments.PushBack(attachment, a);
            nextAttachmentId_ = std::max(nextAttachmentId_, attachmentId + 1);
        }
        Put(issue, "_Attachments", std::move(attachments), a);

        Value history(rapidjson::kArrayType);
        for (const auto& h : GetOr(source, "History", EmptyArray())->GetArray()) {
            Value changeSet(rapidjson::kObjectType);
            Put(changeSet, "Author", MakeUserCopy(IntOf(Get(h, "AuthorId")).value_or(0)), a);
            Put(changeSet, "CreationDate", Value(*GetOr(h, "CreationDate", Null()), a), a);
            Put(changeSet, "ChangeType", Value(*GetOr(h, "ChangeType", Null()), a), a);
            Put(changeSet, "Changes", Value(*GetOr(h, "Changes", EmptyArray()), a), a);
            history.PushBack(changeSet, a);
        }
        Put(issue, "_History", std::move(history), a);
        Put(issue, "_Archived", Value(false), a);
        Reorder(issue, kIssueOrder, a);
        nextIssueId_ = std::max(nextIssueId_, id + 1);
        store_["issues"].PushBack(issue, a);
    }

    // Comment identifiers are shared by issue and viewpoint comments.
    for (const auto& issue : store_["issues"].GetArray()) {
        for (const auto& c : issue["_Comments"].GetArray())
            nextCommentId_ = std::max(nextCommentId_, IntOf(Get(c, "Id")).value_or(0) + 1);
        for (const auto& v : issue["Viewpoints"].GetArray())
            for (const auto& c : v["Comments"].GetArray())
                nextCommentId_ = std::max(nextCommentId_, IntOf(Get(c, "Id")).value_or(0) + 1);
    }

    // Every picture address of the fixtures serves the same small PNG.
    const std::string text = ToText(store_);
    const std::string prefix = std::string(kBasePlaceholder) + "/files/";
    for (std::size_t pos = text.find(prefix); pos != std::string::npos;
         pos = text.find(prefix, pos + 1)) {
        const std::size_t end = text.find('"', pos);
        const std::string path =
            text.substr(pos + kBasePlaceholder.size(), end - pos - kBasePlaceholder.size());
        if (path.size() > 4 && path.ends_with(".png") && !files_.contains(path))
            files_[path] = {"image/png", std::make_shared<const std::string>(PixelPng())};
    }
}

// ---------------------------------------------------------------------------------------------
// Shared pieces

std::string ServiceData::Render(const Value& value) const {
    std::string text = ToText(value);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t pos = text.find(kBasePlaceholder); pos != std::string::npos;
         pos = text.find(kBasePlaceholder, from)) {
        out.append(text, from, pos - from);
        out += baseUrl_;
        from = pos + kBasePlaceholder.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

const rapidjson::Value* ServiceData::FindUser(std::int32_t id) const {
    return FindById(store_["users"], id);
}

const rapidjson::Value* ServiceData::FindHub(std::string_view id) const {
    for (const auto& hub : store_["hubs"].GetArray())
        if (StringOf(Get(hub, "Id")) == id) return &hub;
    return nullptr;
}

const rapidjson::Value* ServiceData::FindProject(std::string_view hub, std::int32_t id) const {
    for (const auto& project : store_["projects"].GetArray())
        if (IntOf(Get(project, "Id")) == id && StringOf(Get(project, "Hub")) == hub)
            return &project;
    return nullptr;
}

rapidjson::Value* ServiceData::FindIssue(std::int32_t project, std::int32_t id) {
    for (auto& issue : store_["issues"].GetArray())
        if (IntOf(Get(issue, "Id")) == id && IntOf(Get(issue, "ProjectId")) == project)
            return &issue;
    return nullptr;
}

rapidjson::Value ServiceData::MakeUserCopy(std::int32_t id) {
    const Value* user = FindUser(id);
    if (user == nullptr) {
        Value unknown(rapidjson::kObjectType);
        unknown.AddMember("Id", id, store_.GetAllocator());
        return unknown;
    }
    return Value(*user, store_.GetAllocator());
}

rapidjson::Value ServiceData::MakeComment(std::int32_t authorId, std::string_view text,
                                          std::string_view date, std::int32_t id) {
    auto& a = store_.GetAllocator();
    Value comment(rapidjson::kObjectType);
    Put(comment, "Id", Value(id), a);
    Put(comment, "Author", MakeUserCopy(authorId), a);
    Put(comment, "CreationDate", Text(date, a), a);
    Put(comment, "Comment", Text(text, a), a);
    Put(comment, "UniqueId", Text("comment-" + std::to_string(id), a), a);
    return comment;
}

rapidjson::Value ServiceData::MakeImage(std::int32_t viewpointId, std::string_view bytes) {
    auto& a = store_.GetAllocator();
    const std::int32_t n = nextImage_++;
    const std::string path =
        "/files/viewpoints/" + std::to_string(viewpointId) + "-" + std::to_string(n) + ".png";
    files_[path] = {"image/png", std::make_shared<const std::string>(bytes)};
    const std::string url = std::string(kBasePlaceholder) + path;
    Value image(rapidjson::kObjectType);
    Put(image, "ThumbnailUrl", Text(url, a), a);
    Put(image, "ThumbnailUrlExpiration", Text(kFarFuture, a), a);
    Put(image, "Id", Text("image-" + std::to_string(n), a), a);
    Put(image, "Name", Text("viewpoint.png", a), a);
    Put(image, "Size", Value(static_cast<std::int32_t>(bytes.size())), a);
    Put(image, "Date", Text(NowIso(), a), a);
    Put(image, "Url", Text(url, a), a);
    Put(image, "UrlExpiration", Text(kFarFuture, a), a);
    return image;
}

void ServiceData::Touch(Value& issue, std::int32_t userId) {
    auto& a = store_.GetAllocator();
    Put(issue, "LastModificationAuthor", MakeUserCopy(userId), a);
    Put(issue, "LastModificationDate", Text(NowIso(), a), a);
}

void ServiceData::AddChangeSet(Value& issue, std::int32_t userId, const char* changeType,
                               const Value* before) {
    auto& a = store_.GetAllocator();
    Value changes(rapidjson::kArrayType);
    if (before != nullptr) {
        for (const Tracked& t : kTracked) {
            const std::string oldText = DisplayText(Get(*before, t.key));
            const std::string newText = DisplayText(Get(issue, t.key));
            if (oldText == newText) continue;
            Value change(rapidjson::kObjectType);
            Put(change, "NewValue", Text(newText, a), a);
            Put(change, "OldValue", Text(oldText, a), a);
            Put(change, "Property", Text(t.property, a), a);
            changes.PushBack(change, a);
        }
    }
    Value changeSet(rapidjson::kObjectType);
    Put(changeSet, "Author", MakeUserCopy(userId), a);
    Put(changeSet, "CreationDate", Text(NowIso(), a), a);
    Put(changeSet, "ChangeType", Text(changeType, a), a);
    Put(changeSet, "Changes", std::move(changes), a);
    issue["_History"].PushBack(changeSet, a);
}

// Applies the members of an issue body (the service's PUT/POST issue shape) that it carries;
// members it leaves out keep their values. Answers an error text, empty on success; on an
// error the issue may be half changed, so callers work on a copy.
std::string ServiceData::ApplyIssueBody(Value& issue, const Value& body, const Value& project) {
    auto& a = store_.GetAllocator();
    if (!body.IsObject()) return "the body is not a JSON object";
    auto present = [&](const char* key) -> const Value* {
        const Value* v = Get(body, key);
        return (v == nullptr || v->IsNull()) ? nullptr : v;
    };

    for (const char* key : {"Title", "Description", "Group"}) {
        const Value* v = present(key);
        if (v == nullptr) continue;
        if (!v->IsString()) return std::string(key) + " must be text";
        Put(issue, key, Value(*v, a), a);
    }
    if (const Value* title = Get(issue, "Title");
        !title || !title->IsString() || title->GetStringLength() == 0)
        return "Title is required";
    if (const Value* group = present("Group"); group && group->GetStringLength() > 0) {
        bool known = false;
        for (const auto& g : project["IssuesGroups"].GetArray())
            known =
                known || (g.IsString() && std::string_view(g.GetString()) == group->GetString());
        if (!known) return std::string("unknown Group ") + group->GetString();
    }
    if (const Value* due = present("DueDate")) {
        if (!due->IsString() || !LooksLikeDate(due->GetString()))
            return "DueDate must be an ISO 8601 date";
        Put(issue, "DueDate", Value(*due, a), a);
    }
    if (const Value* id = present("DefaultViewpointId")) {
        if (!id->IsInt()) return "DefaultViewpointId must be an integer";
        Put(issue, "DefaultViewpointId", Value(id->GetInt()), a);
    }
    if (const Value* id = present("AssignedToUserId")) {
        if (!id->IsInt()) return "AssignedToUserId must be an integer";
        const Value* user = FindById(project["Users"], id->GetInt());
        if (user == nullptr)
            return "AssignedToUserId " + std::to_string(id->GetInt()) +
                   " is no user of the project";
        Put(issue, "AssignedTo", Value(*user, a), a);
    }

    struct Catalogue {
        const char* bodyKey;
        const char* catalogue;
        const char* issueKey;
    };
    const std::int32_t closedStatus =
        IntOf(Get(*GetOr(project, "ProjectSettings", Null()), "ClosedProjectIssueStatusId"))
            .value_or(-1);
    const std::optional<std::int32_t> statusBefore =
        IntOf(Get(*GetOr(issue, "Status", Null()), "Id"));
    for (const Catalogue& c :
         {Catalogue{"ProjectPhaseId", "Phases", "ProjectPhase"},
          Catalogue{"ProjectZoneId", "Zones", "ProjectZone"},
          Catalogue{"PriorityId", "Priorities", "Priority"},
          Catalogue{"StatusId", "Statuses", "Status"}, Catalogue{"TypeId", "Types", "Type"}}) {
        const Value* id = present(c.bodyKey);
        if (id == nullptr) continue;
        if (!id->IsInt()) return std::string(c.bodyKey) + " must be an integer";
        const Value* entry = FindById(project[c.catalogue], id->GetInt());
        if (entry == nullptr)
            return std::string("unknown ") + c.bodyKey + " " + std::to_string(id->GetInt());
        Put(issue, c.issueKey, Value(*entry, a), a);
    }
    const std::optional<std::int32_t> statusAfter =
        IntOf(Get(*GetOr(issue, "Status", Null()), "Id"));
    if (statusAfter != statusBefore) {
        if (statusAfter == closedStatus)
            Put(issue, "ClosingDate", Text(NowIso(), a), a);
        else
            Erase(issue, "ClosingDate");
    }

    // Identifier lists resolved against a catalogue of the project.
    auto resolveIds = [&](const Value& ids, const Value& catalogue, const char* what, auto wrap,
                          Value& out) -> std::string {
        if (!ids.IsArray()) return std::string(what) + " must be an array";
        out.SetArray();
        for (const auto& id : ids.GetArray()) {
            if (!id.IsInt()) return std::string(what) + " must hold integers";
            const Value* entry = FindById(catalogue, id.GetInt());
            if (entry == nullptr)
                return std::string("unknown ") + what + " " + std::to_string(id.GetInt());
            out.PushBack(wrap(*entry), a);
        }
        return {};
    };
    auto asIs = [&](const Value& entry) { return Value(entry, a); };
    auto asTeam = [&](const Value& entry) {
        Value team(rapidjson::kObjectType);
        team.AddMember("Team", Value(entry, a), a);
        return team;
    };

    if (const Value* ids = present("Disciplines")) {
        Value out;
        if (auto e = resolveIds(*ids, project["Disciplines"], "Disciplines", asIs, out); !e.empty())
            return e;
        Put(issue, "Disciplines", std::move(out), a);
    }
    if (const Value* conf = present("Confidentiality")) {
        if (!conf->IsObject()) return "Confidentiality must be an object";
        Value teams(rapidjson::kArrayType);
        if (const Value* ids = Get(*conf, "TeamIds"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Teams"], "TeamIds", asTeam, teams); !e.empty())
                return e;
        Value confidentiality(rapidjson::kObjectType);
        confidentiality.AddMember("Teams", teams, a);
        Put(issue, "Confidentiality", std::move(confidentiality), a);
    }
    if (const Value* notify = present("NotifyList")) {
        if (!notify->IsObject()) return "NotifyList must be an object";
        Value teams(rapidjson::kArrayType), users(rapidjson::kArrayType);
        if (const Value* ids = Get(*notify, "TeamsToNotify"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Teams"], "TeamsToNotify", asTeam, teams);
                !e.empty())
                return e;
        if (const Value* ids = Get(*notify, "UsersToNotify"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Users"], "UsersToNotify", asIs, users);
                !e.empty())
                return e;
        Value list(rapidjson::kObjectType);
        list.AddMember("TeamsToNotify", teams, a);
        list.AddMember("UsersToNotify", users, a);
        Put(issue, "NotifyList", std::move(list), a);
    }
    if (const Value* attributes = present("CustomAttributes")) {
        if (!attributes->IsArray()) return "CustomAttributes must be an array";
        if (!Get(issue, "CustomAttributes")) Put(issue, "CustomAttributes", EmptyArrayValue(), a);
        const std::vector<std::int32_t> mandatory = [&] {
            std::vector<std::int32_t> ids;
            const Value* settings = Get(project, "ProjectSettings");
            if (const Value* list =
                    settings ? Get(*settings, "IssueMandatoryCustomAttributeId") : nullptr;
                list && list->IsArray())
                for (const auto& id : list->GetArray())
                    if (id.IsInt()) ids.push_back(id.GetInt());
            return ids;
        }();
        for (const auto& given : attributes->GetArray()) {
            const auto attributeId = IntOf(Get(given, "ProjectAttributeId"));
            if (!attributeId) return "CustomAttributes entries need a ProjectAttributeId";
            const Value* definition = FindById(project["ProjectCustomAttributes"], *attributeId);
            if (definition == nullptr)
                return "unknown ProjectAttributeId " + std::to_string(*attributeId);
            Value values(rapidjson::kArrayType);
            if (const Value* ids = Get(given, "ProjectAttributeValueIds"); ids && !ids->IsNull())
                if (auto e = resolveIds(*ids, (*definition)["ProjectCustomAttributeValues"],
                                        "ProjectAttributeValueIds", asIs, values);
                    !e.empty())
                    return e;
            Value attribute(rapidjson::kObjectType);
            Put(attribute, "Id", Value(*attributeId), a);
            Put(attribute, "Name", Value(*GetOr(*definition, "Name", Null()), a), a);
            Put(attribute, "IsMandatory",
                Value(std::find(mandatory.begin(), mandatory.end(), *attributeId) !=
                      mandatory.end()),
                a);
            Put(attribute, "PredefinedValues", std::move(values), a);
            if (const Value* text = Get(given, "Value"); text && text->IsString())
                Put(attribute, "TextValue", Value(*text, a), a);
            Value& list = issue["CustomAttributes"];
            if (Value* old = FindById(list, *attributeId))
                *old = attribute;
            else
                list.PushBack(attribute, a);
        }
    }
    if (const Value* ids = present("ViewpointToDeleteId")) {
        if (!ids->IsArray()) return "ViewpointToDeleteId must be an array";
        Value* viewpoints = GetMutable(issue, "Viewpoints");
        for (const auto& id : ids->GetArray()) {
            if (!id.IsInt()) return "ViewpointToDeleteId must hold integers";
            if (viewpoints == nullptr || !EraseById(*viewpoints, id.GetInt()))
                return "no viewpoint " + std::to_string(id.GetInt()) + " on this issue";
        }
    }
    return {};
}

std::string ServiceData::ApplyViewpointBody(Value& viewpoint, const Value& body) {
    auto& a = store_.GetAllocator();
    if (!body.IsObject()) return "viewpointInput is not a JSON object";
    for (const char* key : {"ViewType", "ViewName", "ModelName"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsString())
            return std::string(key) + " must be text";
    for (const char* key :
         {"PerspectiveCamera", "OrthogonalCamera", "ViewpointViewState", "ManualLocation"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsObject())
            return std::string(key) + " must be an object";

    // A viewpoint body describes the whole view: what it leaves out, the view no longer has.
    for (const char* key : {"ViewType", "PerspectiveCamera", "OrthogonalCamera", "ViewName",
                            "ModelName", "ViewState", "ViewStateSummary", "Pinpoint"})
        Erase(viewpoint, key);
    for (const char* key :
         {"ViewType", "PerspectiveCamera", "OrthogonalCamera", "ViewName", "ModelName"})
        if (const Value* v = Get(body, key); v && !v->IsNull())
            Put(viewpoint, key, Value(*v, a), a);
    if (const Value* state = Get(body, "ViewpointViewState"); state && state->IsObject()) {
        Put(viewpoint, "ViewState", Value(*state, a), a);
        Put(viewpoint, "ViewStateSummary", SummaryOf(*state, a), a);
    }
    if (const Value* location = Get(body, "ManualLocation"); location && location->IsObject()) {
        Value pinpoint(rapidjson::kObjectType);
        pinpoint.AddMember("Position", Value(*location, a), a);
        Put(viewpoint, "Pinpoint", std::move(pinpoint), a);
    }
    Reorder(viewpoint, kViewpointOrder, a);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Operations

CloudResponse ServiceData::Hubs() const {
    rapidjson::Document out(rapidjson::kArrayType);
    for (const auto& hub : store_["hubs"].GetArray())
        out.PushBack(PublicCopy(hub, out.GetAllocator()), out.GetAllocator());
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::Projects(std::string_view hub) const {
    if (FindHub(hub) == nullptr) return CloudResponse::Error(404, "no such hub");
    rapidjson::Document out(rapidjson::kArrayType);
    auto& a = out.GetAllocator();
    for (const auto& project : store_["projects"].GetArray()) {
        if (StringOf(Get(project, "Hub")) != hub) continue;
        Value entry(rapidjson::kObjectType);
        for (const char* key : {"Id", "Name", "CreationDate", "Author", "Image"})
            if (const Value* v = Get(project, key))
                entry.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
        out.PushBack(entry, a);
    }
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::Project(std::string_view hub, std::int32_t id) const {
    const Value* project = FindProject(hub, id);
    if (project == nullptr) return CloudResponse::Error(404, "no such project");
    rapidjson::Document out;
    auto& a = out.GetAllocator();
    out.SetObject();
    std::int32_t total = 0;
    for (const auto& issue : store_["issues"].GetArray())
        if (IntOf(Get(issue, "ProjectId")) == id && !issue["_Archived"].GetBool()) ++total;
    for (const char* key : {"Id", "Name", "Hub", "CreationDate", "Author", "Image"})
        if (const Value* v = Get(*project, key))
            out.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
    out.AddMember("TotalIssues", total, a);
    for (const char* key : {"ProjectSettings", "IssuesGroups", "Disciplines", "Priorities",
                            "Statuses", "Types", "Phases", "Zones", "Users", "Teams",
                            "ProjectCustomAttributes", "ProjectSystemAttributeNames"})
        if (const Value* v = Get(*project, key))
            out.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::HubUsers(std::string_view hub) const {
    const Value* found = FindHub(hub);
    if (found == nullptr) return CloudResponse::Error(404, "no such hub");
    return CloudResponse::Json(200, Render((*found)["_Members"]));
}

CloudResponse ServiceData::ListIssues(const Value& project, const LoggedRequest& request) const {
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const auto params = request.QueryParams();

    bool includeViewpoints = false;
    std::int64_t startRecord = 1;
    std::int64_t returnCount = 25;
    // Each filter parameter narrows the list; its repeated values widen it.
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    for (const auto& [name, value] : params) {
        if (name == "additionalIncludes") {
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                includeViewpoints =
                    includeViewpoints ||
                    EqualsIgnoringCase(TrimBlanks(rest.substr(0, comma)), "Viewpoints");
                rest =
                    comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
        } else if (name == "startRecord" || name == "returnCount") {
            const auto number = ParseInt(value);
            if (!number) return CloudResponse::Error(400, name + " must be an integer");
            (name == "startRecord" ? startRecord : returnCount) = *number;
        } else if (name == "sort" || name == "filters.customAttributes") {
            // Accepted; the stand-in keeps issues in creation order and does not filter on
            // custom attributes.
        } else {
            auto it = std::find_if(filters.begin(), filters.end(),
                                   [&](const auto& f) { return f.first == name; });
            if (it == filters.end()) it = filters.insert(filters.end(), {name, {}});
            it->second.push_back(value);
        }
    }
    if (returnCount < 1) return CloudResponse::Error(400, "returnCount must be at least 1");
    if (startRecord < 1) startRecord = 1;

    auto idOf = [](const Value& issue, const char* key) {
        return IntOf(Get(*GetOr(issue, key, Null()), "Id"));
    };
    auto idIn = [](std::optional<std::int32_t> id, const std::vector<std::int32_t>& ids) {
        return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
    };
    struct IdFilter {
        const char* param;
        const char* member;
    };
    static constexpr IdFilter kIdFilters[] = {{"statusId", "Status"},
                                              {"filters.statusIds", "Status"},
                                              {"priorityId", "Priority"},
                                              {"filters.priorityIds", "Priority"},
                                              {"assignedToUserId", "AssignedTo"},
                                              {"filters.assignedToUserIds", "AssignedTo"},
                                              {"filters.authorUserIds", "Author"},
                                              {"filters.typeIds", "Type"},
                                              {"filters.projectPhaseIds", "ProjectPhase"},
                                              {"filters.projectZoneIds", "ProjectZone"}};

    std::string badFilter;
    auto matches = [&](const Value& issue) {
        for (const auto& [name, values] : filters) {
            std::vector<std::int32_t> ids;
            auto needIds = [&] {
                for (const auto& v : values) {
                    const auto n = ParseInt(v);
                    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
                        badFilter = name;
                        return false;
                    }
                    ids.push_back(static_cast<std::int32_t>(*n));
                }
                return true;
            };
            const IdFilter* idFilter = nullptr;
            for (const IdFilter& f : kIdFilters)
                if (name == f.param) idFilter = &f;
            if (idFilter != nullptr) {
                if (!needIds() || !idIn(idOf(issue, idFilter->member), ids)) return false;
            } else if (name == "filters.disciplineIds" || name == "filters.confidentialityIds") {
                if (!needIds()) return false;
                bool any = false;
                const bool disciplines = name == "filters.disciplineIds";
                const Value* list = disciplines
                                        ? Get(issue, "Disciplines")
                                        : Get(*GetOr(issue, "Confidentiality", Null()), "Teams");
                if (list != nullptr && list->IsArray())
                    for (const auto& entry : list->GetArray())
                        any = any ||
                              idIn(disciplines ? IntOf(Get(entry, "Id"))
                                               : IntOf(Get(*GetOr(entry, "Team", Null()), "Id")),
                                   ids);
                if (!any) return false;
            } else if (name == "filters.issueGroups") {
                if (std::find(values.begin(), values.end(), StringOf(Get(issue, "Group"))) ==
                    values.end())
                    return false;
            } else if (name == "filters.term") {
                const std::string number = std::to_string(IntOf(Get(issue, "Number")).value_or(0));
                bool any = false;
                for (const auto& term : values)
                    any = any || ContainsIgnoringCase(StringOf(Get(issue, "Title")), term) ||
                          ContainsIgnoringCase(StringOf(Get(issue, "Description")), term) ||
                          term == number;
                if (!any) return false;
            } else if (name == "filters.description") {
                bool any = false;
                for (const auto& term : values)
                    any = any || ContainsIgnoringCase(StringOf(Get(issue, "Description")), term);
                if (!any) return false;
            } else if (name == "filters.creationDateStart" || name == "filters.creationDateEnd" ||
                       name == "filters.dueDateStart" || name == "filters.dueDateEnd") {
                const bool creation = name.starts_with("filters.creation");
                const bool start = name.ends_with("Start");
                const Value* date = Get(issue, creation ? "CreationDate" : "DueDate");
                if (date == nullptr || !date->IsString()) return false;
                for (const auto& bound : values) {
                    if (!LooksLikeDate(bound)) {
                        badFilter = name;
                        return false;
                    }
                    // ISO 8601 texts in one form order like the instants they name.
                    const std::string_view d = date->GetString();
                    if (start ? d < std::string_view(bound) : d.substr(0, bound.size()) > bound)
                        return false;
                }
            } else {
                badFilter = name;
                return false;
            }
        }
        return true;
    };

    std::vector<const Value*> matched;
    std::int32_t projectTotal = 0;
    for (const auto& issue : store_["issues"].GetArray()) {
        if (IntOf(Get(issue, "ProjectId")) != projectId || issue["_Archived"].GetBool()) continue;
        ++projectTotal;
        if (matches(issue)) matched.push_back(&issue);
        if (!badFilter.empty())
            return CloudResponse::Error(400, "unknown or malformed parameter " + badFilter);
    }

    rapidjson::Document out(rapidjson::kArrayType);
    auto& a = out.GetAllocator();
    const auto total = static_cast<std::int64_t>(matched.size());
    for (std::int64_t i = startRecord - 1; i < total && i < startRecord - 1 + returnCount; ++i) {
        Value issue = PublicCopy(*matched[static_cast<std::size_t>(i)], a);
        if (!includeViewpoints) Erase(issue, "Viewpoints");
        out.PushBack(issue, a);
    }

    const std::int64_t pages = (total + returnCount - 1) / returnCount;
    auto link = [&](std::int64_t start) {
        return std::string(kBasePlaceholder) + request.path +
               "?additionalIncludes=Viewpoints,ClashGroup&startRecord=" + std::to_string(start) +
               "&returnCount=" + std::to_string(returnCount);
    };
    rapidjson::Document pagination(rapidjson::kObjectType);
    auto& pa = pagination.GetAllocator();
    pagination.AddMember("TotalCount", static_cast<std::int64_t>(total), pa);
    pagination.AddMember("TotalProjectIssues", projectTotal, pa);
    pagination.AddMember("TotalPages", pages, pa);
    pagination.AddMember("PrevLink",
                         startRecord > 1
                             ? Text(link(std::max<std::int64_t>(1, startRecord - returnCount)), pa)
                             : Value(),
                         pa);
    pagination.AddMember(
        "NextLink",
        startRecord - 1 + returnCount < total ? Text(link(startRecord + returnCount), pa) : Value(),
        pa);

    CloudResponse response = CloudResponse::Json(200, Render(out));
    response.headers.push_back({"x-pagination", Render(pagination)});
    return response;
}

CloudResponse ServiceData::CreateIssue(const Value& project, const LoggedRequest& request,
                                       std::int32_t userId) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    auto& a = store_.GetAllocator();
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    std::int32_t number = 1;
    for (const auto& issue : store_["issues"].GetArray())
        if (IntOf(Get(issue, "ProjectId")) == projectId)
            number = std::max(number, IntOf(Get(issue, "Number")).value_or(0) + 1);

    Value issue(rapidjson::kObjectType);
    Put(issue, "Id", Value(nextIssueId_), a);
    Put(issue, "ProjectId", Value(projectId), a);
    Put(issue, "Number", Value(number), a);
    // What the body leaves out takes the project's defaults.
    const Value* settings = Get(project, "ProjectSettings");
    rapidjson::Document merged;
    merged.CopyFrom(body, merged.GetAllocator());
    struct Default {
        const char* setting;
        const char* bodyKey;
    };
    for (const Default& d : {Default{"DefaultProjectIssueStatusId", "StatusId"},
                             Default{"DefaultProjectIssuePriorityId", "PriorityId"},
                             Default{"DefaultProjectIssueTypeId", "TypeId"},
                             Default{"DefaultProjectPhaseId", "ProjectPhaseId"},
                             Default{"DefaultProjectZoneId", "ProjectZoneId"}}) {
        const auto id = settings ? IntOf(Get(*settings, d.setting)) : std::nullopt;
        const Value* given = Get(merged, d.bodyKey);
        if (id && (given == nullptr || given->IsNull()))
            Put(merged, d.bodyKey, Value(*id), merged.GetAllocator());
    }
    if (auto error = ApplyIssueBody(issue, merged, project); !error.empty())
        return CloudResponse::Error(400, error);

    const std::string now = NowIso();
    Put(issue, "Author", MakeUserCopy(userId), a);
    Put(issue, "CreationDate", Text(now, a), a);
    Put(issue, "CreationSource", Text("Addin", a), a);
    if (!Get(issue, "Viewpoints")) Put(issue, "Viewpoints", EmptyArrayValue(), a);
    Put(issue, "_Comments", EmptyArrayValue(), a);
    Put(issue, "_Attachments", EmptyArrayValue(), a);
    Put(issue, "_History", EmptyArrayValue(), a);
    Put(issue, "_Archived", Value(false), a);
    Touch(issue, userId);
    AddChangeSet(issue, userId, "Created", nullptr);
    Reorder(issue, kIssueOrder, a);
    ++nextIssueId_;
    store_["issues"].PushBack(issue, a);
    rapidjson::Document out;
    return CloudResponse::Json(
        201, Render(PublicCopy(store_["issues"][store_["issues"].Size() - 1], out.GetAllocator())));
}

CloudResponse ServiceData::UpdateIssue(const Value& project, Value& issue,
                                       const LoggedRequest& request, std::int32_t userId) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    auto& a = store_.GetAllocator();
    Value changed(issue, a);
    if (auto error = ApplyIssueBody(changed, body, project); !error.empty())
        return CloudResponse::Error(400, error);
    Touch(changed, userId);
    AddChangeSet(changed, userId, "Updated", &issue);
    Reorder(changed, kIssueOrder, a);
    issue = changed;
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(issue, out.GetAllocator())));
}

CloudResponse ServiceData::PatchIssues(const Value& project, const LoggedRequest& request,
                                       std::int32_t userId) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* ids = Get(body, "IssueIds");
    const Value* operations = Get(body, "Operations");
    if (ids == nullptr || !ids->IsArray() || operations == nullptr || !operations->IsArray())
        return CloudResponse::Error(400, "IssueIds and Operations must be arrays");

    // The operations become one issue body; the JSON Pointer of each names its member.
    struct PathKey {
        const char* path;
        const char* bodyKey;
    };
    static constexpr PathKey kPaths[] = {{"/AssignedToUserId", "AssignedToUserId"},
                                         {"/DueDate", "DueDate"},
                                         {"/Group", "Group"},
                                         {"/LabelIds", "Disciplines"},
                                         {"/PriorityId", "PriorityId"},
                                         {"/PhaseId", "ProjectPhaseId"},
                                         {"/StatusId", "StatusId"},
                                         {"/TeamIds", "Confidentiality"},
                                         {"/TypeId", "TypeId"},
                                         {"/ZoneId", "ProjectZoneId"},
                                         {"/CustomAttributes", "CustomAttributes"}};
    rapidjson::Document patch(rapidjson::kObjectType);
    auto& pa = patch.GetAllocator();
    for (const auto& op : operations->GetArray()) {
        if (StringOf(Get(op, "op")) != "replace")
            return CloudResponse::Error(400, "only replace operations are supported");
        const std::string path = StringOf(Get(op, "path"));
        const Value* value = Get(op, "value");
        const PathKey* known = nullptr;
        for (const PathKey& p : kPaths)
            if (path == p.path) known = &p;
        if (known == nullptr || value == nullptr)
            return CloudResponse::Error(400, "unknown patch path " + path);
        if (path == "/TeamIds") {
            Value conf(rapidjson::kObjectType);
            conf.AddMember("TeamIds", Value(*value, pa), pa);
            Put(patch, known->bodyKey, std::move(conf), pa);
        } else if (path == "/CustomAttributes") {
            if (!value->IsArray())
                return CloudResponse::Error(400, "CustomAttributes must be an array");
            Value list(rapidjson::kArrayType);
            for (const auto& attribute : value->GetArray()) {
                Value entry(rapidjson::kObjectType);
                entry.AddMember("ProjectAttributeId", Value(*GetOr(attribute, "id", Null()), pa),
                                pa);
                const Value* v = Get(attribute, "Value");
                if (v != nullptr && v->IsInt()) {
                    Value valueIds(rapidjson::kArrayType);
                    valueIds.PushBack(v->GetInt(), pa);
                    entry.AddMember("ProjectAttributeValueIds", valueIds, pa);
                } else if (v != nullptr && v->IsString()) {
                    entry.AddMember("Value", Value(*v, pa), pa);
                }
                list.PushBack(entry, pa);
            }
            Put(patch, known->bodyKey, std::move(list), pa);
        } else {
            Put(patch, known->bodyKey, Value(*value, pa), pa);
        }
    }

    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    auto& a = store_.GetAllocator();
    std::vector<std::pair<Value*, Value>> changes;
    for (const auto& id : ids->GetArray()) {
        Value* issue = id.IsInt() ? FindIssue(projectId, id.GetInt()) : nullptr;
        if (issue == nullptr) return CloudResponse::Error(404, "no such issue " + ToText(id));
        Value changed(*issue, a);
        if (auto error = ApplyIssueBody(changed, patch, project); !error.empty())
            return CloudResponse::Error(400, error);
        Touch(changed, userId);
        AddChangeSet(changed, userId, "Updated", issue);
        Reorder(changed, kIssueOrder, a);
        changes.emplace_back(issue, std::move(changed));
    }
    rapidjson::Document out(rapidjson::kArrayType);
    for (auto& [issue, changed] : changes) {
        *issue = changed;
        out.PushBack(PublicCopy(*issue, out.GetAllocator()), out.GetAllocator());
    }
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::ArchiveIssue(Value& issue, const LoggedRequest& request,
                                        std::int32_t userId) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* archive = Get(body, "ArchiveIssue");
    if (archive == nullptr || !archive->IsBool())
        return CloudResponse::Error(400, "ArchiveIssue must be true or false");
    issue["_Archived"].SetBool(archive->GetBool());
    Touch(issue, userId);
    AddChangeSet(issue, userId, archive->GetBool() ? "Archived" : "Restored", nullptr);
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(issue, out.GetAllocator())));
}

CloudResponse ServiceData::PostViewpoint(Value& issue, Value* viewpoint,
                                         const LoggedRequest& request, std::int32_t userId) {
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* input = request.Part("viewpointInput");
    if (input == nullptr) return CloudResponse::Error(400, "no viewpointInput part");
    rapidjson::Document body;
    if (!ParseJsonBody(input->body, body))
        return CloudResponse::Error(400, "viewpointInput is not JSON");
    const MultipartPart* image = nullptr;
    for (const MultipartPart& part : request.parts)
        if (&part != input &&
            (part.name == "viewpoint.png" || EqualsIgnoringCase(part.contentType, "image/png")))
            image = &part;

    auto& a = store_.GetAllocator();
    const bool creating = viewpoint == nullptr;
    Value changed(rapidjson::kObjectType);
    if (creating) {
        Put(changed, "Id", Value(nextViewpointId_), a);
        Put(changed, "IssueId", Value(issue["Id"], a), a);
        Put(changed, "Source", Text("Addin", a), a);
        Put(changed, "Comments", EmptyArrayValue(), a);
    } else {
        changed.CopyFrom(*viewpoint, a);
    }
    if (auto error = ApplyViewpointBody(changed, body); !error.empty())
        return CloudResponse::Error(400, error);
    if (image != nullptr) {
        Put(changed, "Image", MakeImage(IntOf(Get(changed, "Id")).value_or(0), image->body), a);
        Reorder(changed, kViewpointOrder, a);
    }

    Value* stored = viewpoint;
    if (creating) {
        ++nextViewpointId_;
        issue["Viewpoints"].PushBack(changed, a);
        stored = &issue["Viewpoints"][issue["Viewpoints"].Size() - 1];
        if (!Get(issue, "DefaultViewpointId"))
            Put(issue, "DefaultViewpointId", Value((*stored)["Id"].GetInt()), a);
        Reorder(issue, kIssueOrder, a);
        // Reordering moved the issue's members; find the viewpoint again.
        stored = &issue["Viewpoints"][issue["Viewpoints"].Size() - 1];
    } else {
        *viewpoint = changed;
    }
    Touch(issue, userId);
    rapidjson::Document out;
    return CloudResponse::Json(creating ? 201 : 200,
                               Render(PublicCopy(*stored, out.GetAllocator())));
}

CloudResponse ServiceData::PostComment(Value& comments, const LoggedRequest& request,
                                       std::int32_t userId) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* text = Get(body, "Comment");
    if (text == nullptr || !text->IsString() || text->GetStringLength() == 0)
        return CloudResponse::Error(400, "Comment is required");
    for (const char* key : {"MentionedUsers", "MentionedTeams"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsArray())
            return CloudResponse::Error(400, std::string(key) + " must be an array");
    comments.PushBack(MakeComment(userId, text->GetString(), NowIso(), nextCommentId_++),
                      store_.GetAllocator());
    return CloudResponse::Json(201, Render(comments[comments.Size() - 1]));
}

CloudResponse ServiceData::PostAttachment(Value& issue, const LoggedRequest& request) {
    if (!request.multipartOk || request.parts.empty())
        return CloudResponse::Error(400, "expected a multipart/form-data body with a file");
    const MultipartPart& part = request.parts.front();
    const std::string name = part.filename.value_or(part.name);
    if (name.empty()) return CloudResponse::Error(400, "the file part has no name");
    auto& a = store_.GetAllocator();
    const std::int32_t id = nextAttachmentId_++;
    const std::string path = "/files/attachments/" + std::to_string(id) + "/" + PercentEncode(name);
    files_[path] = {part.contentType.empty() ? "application/octet-stream" : part.contentType,
                    std::make_shared<const std::string>(part.body)};
    const auto now = NowEpoch();
    Value attachment(rapidjson::kObjectType);
    Put(attachment, "Id", Value(id), a);
    Put(attachment, "Name", Text(name, a), a);
    Put(attachment, "Date", Value(now), a);
    Put(attachment, "Url", Text(std::string(kBasePlaceholder) + path, a), a);
    Put(attachment, "UrlExpirationDate", Value(now + 3600), a);
    issue["_Attachments"].PushBack(attachment, a);
    return CloudResponse::Json(201,
                               Render(issue["_Attachments"][issue["_Attachments"].Size() - 1]));
}

CloudResponse ServiceData::PostModel(const Value& project, Value* model,
                                     const LoggedRequest& request) {
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* definition = request.Part("disciplines_definition");
    const MultipartPart* file = nullptr;
    for (const MultipartPart& part : request.parts)
        if (&part != definition) file = file == nullptr ? &part : file;
    if (file == nullptr) return CloudResponse::Error(400, "no model file part");
    const std::string fileName = file->filename.value_or(file->name);
    if (fileName.empty()) return CloudResponse::Error(400, "the model file part has no name");

    auto& a = store_.GetAllocator();
    Value disciplines(rapidjson::kArrayType);
    if (definition != nullptr) {
        rapidjson::Document body;
        if (!ParseJsonBody(definition->body, body) || !body.IsObject())
            return CloudResponse::Error(400, "disciplines_definition is not a JSON object");
        if (const Value* ids = Get(body, "LabelIds"); ids && !ids->IsNull()) {
            if (!ids->IsArray()) return CloudResponse::Error(400, "LabelIds must be an array");
            for (const auto& id : ids->GetArray()) {
                const Value* d =
                    id.IsInt() ? FindById(project["Disciplines"], id.GetInt()) : nullptr;
                if (d == nullptr)
                    return CloudResponse::Error(400, "unknown LabelIds entry " + ToText(id));
                disciplines.PushBack(Value(*d, a), a);
            }
        }
    }

    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const bool creating = model == nullptr;
    if (creating) {
        Value created(rapidjson::kObjectType);
        Put(created, "LastModificationDate", Text(NowIso(), a), a);
        Put(created, "CurrentRevisionNumber", Value(1), a);
        Put(created, "Disciplines", std::move(disciplines), a);
        Put(created, "Id", Value(nextModelId_++), a);
        Put(created, "Name", Text(fileName, a), a);
        for (const auto& folder : store_["folders"].GetArray())
            if (IntOf(Get(folder, "_ProjectId")) == projectId && !Get(created, "Folder"))
                Put(created, "Folder", PublicCopy(folder, a), a);
        Put(created, "_ProjectId", Value(projectId), a);
        store_["models"].PushBack(created, a);
        model = &store_["models"][store_["models"].Size() - 1];
    } else {
        Put(*model, "LastModificationDate", Text(NowIso(), a), a);
        Put(*model, "CurrentRevisionNumber",
            Value(IntOf(Get(*model, "CurrentRevisionNumber")).value_or(0) + 1), a);
        if (definition != nullptr) Put(*model, "Disciplines", std::move(disciplines), a);
    }
    Value revision(rapidjson::kObjectType);
    revision.AddMember("FileName", Text(fileName, a), a);
    revision.AddMember("Size", static_cast<std::uint64_t>(file->body.size()), a);
    if (!Get(*model, "_Revisions")) Put(*model, "_Revisions", EmptyArrayValue(), a);
    (*model)["_Revisions"].PushBack(revision, a);
    rapidjson::Document out;
    return CloudResponse::Json(201, Render(PublicCopy(*model, out.GetAllocator())));
}

CloudResponse ServiceData::MoveModel(const Value& project, Value& model,
                                     const LoggedRequest& request) {
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const auto folderId = IntOf(Get(body, "FolderId"));
    if (!folderId) return CloudResponse::Error(400, "FolderId must be an integer");
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const Value* folder = nullptr;
    for (const auto& f : store_["folders"].GetArray())
        if (IntOf(Get(f, "Id")) == folderId && IntOf(Get(f, "_ProjectId")) == projectId)
            folder = &f;
    if (folder == nullptr) return CloudResponse::Error(404, "no such folder");
    auto& a = store_.GetAllocator();
    Put(model, "Folder", PublicCopy(*folder, a), a);
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(model, out.GetAllocator())));
}

CloudResponse ServiceData::PostSheets(const Value& project, const LoggedRequest& request) {
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* information = request.Part("sheetInformation");
    const MultipartPart* file = nullptr;
    for (const MultipartPart& part : request.parts)
        if (&part != information) file = file == nullptr ? &part : file;
    if (file == nullptr) return CloudResponse::Error(400, "no sheet file part");
    auto& a = store_.GetAllocator();
    Value sheets(rapidjson::kArrayType);
    if (information != nullptr) {
        rapidjson::Document body;
        if (!ParseJsonBody(information->body, body) || !body.IsArray())
            return CloudResponse::Error(400, "sheetInformation is not a JSON array");
        sheets.CopyFrom(body, a);
    }
    Value upload(rapidjson::kObjectType);
    const std::int32_t id = nextSheetId_++;
    upload.AddMember("Id", id, a);
    upload.AddMember("Name", Text(file->filename.value_or(file->name), a), a);
    upload.AddMember("Size", static_cast<std::uint64_t>(file->body.size()), a);
    upload.AddMember("Sheets", sheets, a);
    upload.AddMember("_ProjectId", Value(*GetOr(project, "Id", Null()), a), a);
    store_["sheets"].PushBack(upload, a);
    rapidjson::Document out;
    return CloudResponse::Json(
        201, Render(PublicCopy(store_["sheets"][store_["sheets"].Size() - 1], out.GetAllocator())));
}

}  // namespace vessik::cloud
