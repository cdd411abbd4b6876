/*
 * Holds ServiceData's store and answers the hub and project reads. The store is a rapidjson
 * document with one array per kind of record, plus in-memory files keyed by path. SetBaseUrl,
 * FirstUserId, File and PutFile lock mutex_ themselves; the Find*, Make* and Render helpers and
 * the operations expect the caller to hold it. Stored addresses carry kBasePlaceholder, which
 * Render replaces with baseUrl_ as each response is written, so SetBaseUrl may come after loading.
 * The Make* builders allocate from store_'s allocator, so the values they return belong inside
 * store_.
 */
#include "ServiceData.hpp"

#include "JsonHelpers.hpp"

namespace vessik::cloud {

using namespace json;

namespace {

// Written as the expiry of every picture address that MakeImage hands out.
constexpr const char* kFarFuture = "2099-01-01T00:00:00Z";

}  // namespace

ServiceData::ServiceData(const std::filesystem::path& fixtures, const CloudClock& clock)
    : clock_(clock) {
    // Load runs without taking mutex_.
    Load(fixtures);
}

void ServiceData::SetBaseUrl(std::string baseUrl) {
    std::lock_guard lock(mutex_);
    baseUrl_ = std::move(baseUrl);
}

std::int32_t ServiceData::FirstUserId() const {
    std::lock_guard lock(mutex_);
    const Value& users = store_["users"];
    // Returns 0 when the users array is empty or the first user has no integer Id.
    if (users.Empty()) return 0;
    return IntOf(Get(users[0], "Id")).value_or(0);
}

std::optional<CloudResponse> ServiceData::File(std::string_view path) const {
    std::lock_guard lock(mutex_);
    // files_ uses std::less<>, so the string_view path is looked up without building a
    // std::string.
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return CloudResponse::Text(200, *it->second.bytes, it->second.contentType);
}

void ServiceData::PutFile(std::string path, std::string contentType, std::string bytes) {
    std::lock_guard lock(mutex_);
    // Replaces any file already at that path; the bytes are held as an immutable shared string.
    files_[std::move(path)] = {std::move(contentType),
                               std::make_shared<const std::string>(std::move(bytes))};
}

std::string ServiceData::Render(const Value& value, bool escaped) const {
    std::string text = escaped ? ToAsciiText(value) : ToText(value);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t pos = text.find(kBasePlaceholder); pos != std::string::npos;
         pos = text.find(kBasePlaceholder, from)) {
        out.append(text, from, pos - from);
        out += baseUrl_;
        from = pos + kBasePlaceholder.size();
    }
    // Appends the tail after the last placeholder, or the whole text when there was none.
    out.append(text, from, std::string::npos);
    return out;
}

const rapidjson::Value* ServiceData::FindUser(std::int32_t id) const {
    return FindById(store_["users"], id);
}

const rapidjson::Value* ServiceData::FindHub(std::string_view id) const {
    // Linear scan; the first hub whose string Id equals id wins.
    for (const auto& hub : store_["hubs"].GetArray())
        if (StringOf(Get(hub, "Id")) == id) return &hub;
    return nullptr;
}

const rapidjson::Value* ServiceData::FindProject(std::string_view hub, std::int32_t id) const {
    // Project ids are matched only within the given hub, so the same Id in two hubs names two
    // different projects.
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

rapidjson::Value* ServiceData::FindModel(std::int32_t project, std::int32_t id) {
    // Models keep their owning project in "_ProjectId", unlike the "ProjectId" that issues carry.
    for (auto& model : store_["models"].GetArray())
        if (IntOf(Get(model, "Id")) == id && IntOf(Get(model, "_ProjectId")) == project)
            return &model;
    return nullptr;
}

rapidjson::Value ServiceData::MakeUserCopy(std::int32_t id) {
    const Value* user = FindUser(id);
    // An unknown id still yields an author object that holds only that Id, so records naming a
    // missing user don't fail.
    if (user == nullptr) {
        Value unknown(rapidjson::kObjectType);
        unknown.AddMember("Id", id, store_.GetAllocator());
        return unknown;
    }
    // A deep copy made with store_'s allocator, so it can be moved into the store.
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
    // nextImage_ numbers every image made, so two images of one viewpoint get distinct paths.
    // Viewpoint 7 with n = 3 gives /files/viewpoints/7-3.png.
    const std::int32_t n = nextImage_++;
    const std::string path =
        "/files/viewpoints/" + std::to_string(viewpointId) + "-" + std::to_string(n) + ".png";
    // The PNG is stored under that path at once, so File can serve the address as soon as it is
    // handed out. This writes files_ without locking, so the caller holds mutex_ or is Load.
    files_[path] = {"image/png", std::make_shared<const std::string>(bytes)};
    // Stored with the placeholder, which Render turns into the real address.
    const std::string url = std::string(kBasePlaceholder) + path;
    Value image(rapidjson::kObjectType);
    Put(image, "ThumbnailUrl", Text(url, a), a);
    Put(image, "ThumbnailUrlExpiration", Text(kFarFuture, a), a);
    Put(image, "Id", Text("image-" + std::to_string(n), a), a);
    Put(image, "Name", Text("viewpoint.png", a), a);
    Put(image, "Size", Value(static_cast<std::int32_t>(bytes.size())), a);
    Put(image, "Date", Text(clock_.NowIso(), a), a);
    Put(image, "Url", Text(url, a), a);
    Put(image, "UrlExpiration", Text(kFarFuture, a), a);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Hubs, projects and their users

CloudResponse ServiceData::Hubs(const RouteArgs&) {
    rapidjson::Document out(rapidjson::kArrayType);
    for (const auto& hub : store_["hubs"].GetArray())
        out.PushBack(PublicCopy(hub, out.GetAllocator()), out.GetAllocator());
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::Projects(const RouteArgs& route) {
    const std::string& hub = route.hub;
    if (FindHub(hub) == nullptr) return CloudResponse::Error(404, "no such hub");
    rapidjson::Document out(rapidjson::kArrayType);
    auto& a = out.GetAllocator();
    for (const auto& project : store_["projects"].GetArray()) {
        if (StringOf(Get(project, "Hub")) != hub) continue;
        Value entry(rapidjson::kObjectType);
        // Each listed project carries only these summary keys; Project answers the full settings.
        for (const char* key : {"Id", "Name", "CreationDate", "Author", "Image"})
            if (const Value* v = Get(project, key))
                entry.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
        out.PushBack(entry, a);
    }
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::Project(const RouteArgs& route) {
    const std::int32_t id = route.projectId;
    const Value* project = FindProject(route.hub, id);
    if (project == nullptr) return CloudResponse::Error(404, "no such project");
    rapidjson::Document out;
    auto& a = out.GetAllocator();
    out.SetObject();
    std::int32_t total = 0;
    // TotalIssues counts the project's unarchived issues. Load sets _Archived on every fixture
    // issue, so GetBool is read directly.
    for (const auto& issue : store_["issues"].GetArray())
        if (IntOf(Get(issue, "ProjectId")) == id && !issue["_Archived"].GetBool()) ++total;
    for (const char* key : {"Id", "Name", "Hub", "CreationDate", "Author", "Image"})
        if (const Value* v = Get(*project, key))
            out.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
    // TotalIssues is added between the summary keys and the settings keys, so the answered
    // object's key order follows these three steps.
    out.AddMember("TotalIssues", total, a);
    for (const char* key : {"ProjectSettings", "IssuesGroups", "Disciplines", "Priorities",
                            "Statuses", "Types", "Phases", "Zones", "Users", "Teams",
                            "ProjectCustomAttributes", "ProjectSystemAttributeNames"})
        if (const Value* v = Get(*project, key))
            out.AddMember(rapidjson::StringRef(key), Value(*v, a), a);
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::HubUsers(const RouteArgs& route) {
    const Value* found = FindHub(route.hub);
    if (found == nullptr) return CloudResponse::Error(404, "no such hub");
    // Answers the hub's _Members array, built by Load, as it is stored.
    return CloudResponse::Json(200, Render((*found)["_Members"]));
}

}  // namespace vessik::cloud
