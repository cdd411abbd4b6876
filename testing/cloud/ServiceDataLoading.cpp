// Loading: the fixture files into the store, and the files their addresses name.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "IssueOrder.hpp"
#include "JsonHelpers.hpp"
#include "ServiceData.hpp"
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

// Builds a fresh string from the byte table on each call; sizeof covers the whole table because
// its elements are single bytes.
std::string PixelPng() {
    return std::string(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng);
}

std::string ReadFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes unchanged, which PNG snapshots need.
    std::ifstream in(file, std::ios::binary);
    // Any unreadable file aborts construction with runtime_error, as the constructor's contract
    // says.
    if (!in) throw std::runtime_error("stand-in cloud: cannot read fixture " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fixture viewpoint's snapshot: viewpoint-<id>.png of the fixtures (the sample project drawn
// by the stand-in host from the viewpoint's own camera), or the 1x1 PNG when there is none.
std::string SnapshotPng(const std::filesystem::path& fixtures, std::int32_t viewpointId) {
    const std::filesystem::path file =
        fixtures / ("viewpoint-" + std::to_string(viewpointId) + ".png");
    std::error_code error;
    // The error_code overload keeps a filesystem error from throwing; any failure falls back to
    // the 1x1 PNG.
    if (!std::filesystem::is_regular_file(file, error)) return PixelPng();
    return ReadFile(file);
}

void ParseFixture(rapidjson::Document& doc, const std::filesystem::path& file) {
    const std::string text = ReadFile(file);
    doc.Parse(text.data(), text.size());
    // Every fixture must be a top-level JSON array; a parse error or any other top-level value
    // throws with the file's path.
    if (doc.HasParseError() || !doc.IsArray())
        throw std::runtime_error("stand-in cloud: fixture " + file.string() +
                                 " is not a JSON array");
}

}  // namespace

void ServiceData::Load(const std::filesystem::path& fixtures) {
    // Starts from an object holding the eight arrays, so every lookup such as store_["issues"]
    // finds an array even when a fixture is empty.
    store_.SetObject();
    auto& a = store_.GetAllocator();
    for (const char* key :
         {"users", "teams", "hubs", "projects", "issues", "models", "folders", "sheets"})
        store_.AddMember(rapidjson::StringRef(key), Value(rapidjson::kArrayType), a);

    // All eight fixtures are parsed before anything is copied, so a missing or malformed one
    // throws before store_ holds any records.
    rapidjson::Document users, teams, hubs, projects, settings, issues, models, folders;
    ParseFixture(users, fixtures / "users.json");
    ParseFixture(teams, fixtures / "teams.json");
    ParseFixture(hubs, fixtures / "hubs.json");
    ParseFixture(projects, fixtures / "projects.json");
    ParseFixture(settings, fixtures / "project-settings.json");
    ParseFixture(issues, fixtures / "issues.json");
    ParseFixture(models, fixtures / "models.json");
    ParseFixture(folders, fixtures / "folders.json");

    // Users and teams go in first because the later steps copy users through MakeUserCopy and look
    // teams up by Id.
    for (const auto& user : users.GetArray()) store_["users"].PushBack(Value(user, a), a);
    for (const auto& team : teams.GetArray()) store_["teams"].PushBack(Value(team, a), a);

    for (const auto& source : hubs.GetArray()) {
        Value hub(rapidjson::kObjectType);
        for (const char* key : {"Id", "Name", "CreationDate"})
            if (const auto* v = Get(source, key)) Put(hub, key, Value(*v, a), a);
        // Fixtures name authors by AuthorId; the store keeps a full copy of that user, or an
        // Id-only object for an unknown one.
        if (auto author = IntOf(Get(source, "AuthorId")))
            Put(hub, "Author", MakeUserCopy(*author), a);
        if (const auto* image = Get(source, "Image")) Put(hub, "Image", Value(*image, a), a);
        Value members(rapidjson::kArrayType);
        // A Members value that is not an array is ignored, which leaves _Members empty.
        if (const auto* list = Get(source, "Members"); list && list->IsArray()) {
            for (const auto& member : list->GetArray()) {
                Value hubUser(rapidjson::kObjectType);
                // A member without an integer UserId becomes user 0.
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
        // A settings row whose ProjectId matches is attached as ProjectSettings, without its
        // ProjectId field.
        for (const auto& s : settings.GetArray()) {
            if (IntOf(Get(s, "ProjectId")) != projectId) continue;
            Value copy(s, a);
            Erase(copy, "ProjectId");
            Put(project, "ProjectSettings", std::move(copy), a);
        }
        // Each of these lists is present on every project, as an empty array when the fixture
        // lacks it.
        for (const char* key :
             {"IssuesGroups", "Disciplines", "Priorities", "Statuses", "Types", "Phases", "Zones"})
            Put(project, key, Value(*GetOr(source, key, EmptyArray()), a), a);
        Value projectUsers(rapidjson::kArrayType), projectTeams(rapidjson::kArrayType);
        // Non-integer ids are skipped; integer ids of unknown users still become Id-only user
        // objects.
        for (const auto& id : GetOr(source, "UserIds", EmptyArray())->GetArray())
            if (id.IsInt()) projectUsers.PushBack(MakeUserCopy(id.GetInt()), a);
        // Team ids with no team in the store are dropped, unlike user ids.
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
        // Each folder keeps its project as _ProjectId.
        Put(folder, "Id", Value(*GetOr(source, "Id", Null()), a), a);
        Put(folder, "Name", Value(*GetOr(source, "Name", Null()), a), a);
        Put(folder, "_ProjectId", Value(*GetOr(source, "ProjectId", Null()), a), a);
        store_["folders"].PushBack(folder, a);
    }

    // Models come after projects and folders because they resolve discipline ids against their
    // project and folder ids against the stored folders.
    for (const auto& source : models.GetArray()) {
        const auto projectId = IntOf(Get(source, "ProjectId")).value_or(0);
        Value* project = nullptr;
        // Matches on Id alone, ignoring hub; when several projects share the Id, the last one is
        // used.
        for (auto& p : store_["projects"].GetArray())
            if (IntOf(Get(p, "Id")) == projectId) project = &p;
        // A model whose ProjectId matches no project aborts loading. A missing ProjectId counts as
        // 0.
        if (project == nullptr) throw std::runtime_error("stand-in cloud: model of no project");
        Value model(rapidjson::kObjectType);
        Put(model, "LastModificationDate", Value(*GetOr(source, "LastModificationDate", Null()), a),
            a);
        Put(model, "CurrentRevisionNumber",
            Value(*GetOr(source, "CurrentRevisionNumber", Null()), a), a);
        Value disciplines(rapidjson::kArrayType);
        // Discipline ids become copies of the project's discipline objects; ids the project
        // doesn't list are dropped.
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
        // Keeps nextModelId_ above every fixture model's Id, so new models don't collide. Ids 3
        // and 9 leave it at 10.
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
        // ApplyIssueBody fills the issue from the fixture against its project. A non-empty message
        // means it refused the fixture, and loading stops with the issue's id and that message.
        const std::string error = ApplyIssueBody(issue, source, *project);
        if (!error.empty())
            throw std::runtime_error("stand-in cloud: fixture issue " + std::to_string(id) + ": " +
                                     error);
        const std::int32_t author = IntOf(Get(source, "AuthorId")).value_or(0);
        Put(issue, "Author", MakeUserCopy(author), a);
        // The last modifier defaults to the author when absent.
        Put(issue, "LastModificationAuthor",
            MakeUserCopy(IntOf(Get(source, "LastModificationAuthorId")).value_or(author)), a);
        for (const char* key :
             {"CreationDate", "LastModificationDate", "ClosingDate", "CreationSource"})
            if (const auto* v = Get(source, key)) Put(issue, key, Value(*v, a), a);

        Value viewpoints(rapidjson::kArrayType);
        for (const auto& v : GetOr(source, "Viewpoints", EmptyArray())->GetArray()) {
            Value viewpoint(v, a);
            const std::int32_t viewpointId = IntOf(Get(v, "Id")).value_or(0);
            // The fixture's Snapshot flag is dropped from the stored viewpoint; a true flag
            // becomes an Image instead.
            Erase(viewpoint, "Snapshot");
            Put(viewpoint, "IssueId", Value(id), a);
            Value comments(rapidjson::kArrayType);
            for (const auto& c : GetOr(v, "Comments", EmptyArray())->GetArray())
                comments.PushBack(
                    MakeComment(IntOf(Get(c, "AuthorId")).value_or(0), StringOf(Get(c, "Comment")),
                                StringOf(Get(c, "CreationDate")), IntOf(Get(c, "Id")).value_or(0)),
                    a);
            Put(viewpoint, "Comments", std::move(comments), a);
            // A ViewStateSummary is derived from ViewState only when the fixture gives none.
            if (const auto* state = Get(viewpoint, "ViewState");
                state && !Get(viewpoint, "ViewStateSummary"))
                Put(viewpoint, "ViewStateSummary", SummaryOf(*state, a), a);
            // IsTrue means only a boolean true adds an image. Its bytes come from
            // viewpoint-<id>.png or the 1x1 PNG.
            if (const auto* snapshot = Get(v, "Snapshot"); snapshot && snapshot->IsTrue())
                Put(viewpoint, "Image", MakeImage(viewpointId, SnapshotPng(fixtures, viewpointId)),
                    a);
            // The fields added above land at the end of the object; Reorder then applies
            // kViewpointOrder to the finished viewpoint.
            Reorder(viewpoint, kViewpointOrder, a);
            // Keeps nextViewpointId_ one past the largest fixture viewpoint Id across all issues.
            nextViewpointId_ = std::max(nextViewpointId_, viewpointId + 1);
            viewpoints.PushBack(viewpoint, a);
        }
        Put(issue, "Viewpoints", std::move(viewpoints), a);

        // Issue comments are stored as _Comments, apart from each viewpoint's Comments.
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
            // The name is percent-encoded into the path, so attachment 4 is served under
            // /files/attachments/4/ followed by its encoded name.
            const std::string path =
                "/files/attachments/" + std::to_string(attachmentId) + "/" + PercentEncode(name);
            // The served bytes are the fixture's Text string, under the fixture's ContentType.
            files_[path] = {StringOf(Get(at, "ContentType")),
                            std::make_shared<const std::string>(StringOf(Get(at, "Text")))};
            Value attachment(rapidjson::kObjectType);
            Put(attachment, "Id", Value(attachmentId), a);
            Put(attachment, "Name", Text(name, a), a);
            // Date is kept as an integer here, unlike the date strings of comments.
            Put(attachment, "Date", Value(IntOf(Get(at, "Date")).value_or(0)), a);
            Put(attachment, "Url", Text(std::string(kBasePlaceholder) + path, a), a);
            // Far in the future (2099-01-01T00:00:00Z, as the pictures' addresses), in the 64 bits
            // of every time the cloud keeps.
            Put(attachment, "UrlExpirationDate", Value(std::int64_t{4070908800}), a);
            attachments.PushBack(attachment, a);
            nextAttachmentId_ = std::max(nextAttachmentId_, attachmentId + 1);
        }
        Put(issue, "_Attachments", std::move(attachments), a);

        // History entries keep their Changes as given, with the author expanded into a user copy.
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
        // Every loaded issue starts unarchived, and Project counts only issues whose _Archived is
        // false.
        Put(issue, "_Archived", Value(false), a);
        Reorder(issue, kIssueOrder, a);
        // nextIssueId_ ends one past the largest fixture issue Id; Number is taken from the
        // fixture as given.
        nextIssueId_ = std::max(nextIssueId_, id + 1);
        store_["issues"].PushBack(issue, a);
    }

    // Comment identifiers are shared by issue and viewpoint comments.
    for (const auto& issue : store_["issues"].GetArray()) {
        // Issue and viewpoint comments both raise nextCommentId_, so the next comment of either
        // kind gets an id above every loaded one.
        for (const auto& c : issue["_Comments"].GetArray())
            nextCommentId_ = std::max(nextCommentId_, IntOf(Get(c, "Id")).value_or(0) + 1);
        for (const auto& v : issue["Viewpoints"].GetArray())
            for (const auto& c : v["Comments"].GetArray())
                nextCommentId_ = std::max(nextCommentId_, IntOf(Get(c, "Id")).value_or(0) + 1);
    }

    // Every picture address of the fixtures serves the same small PNG.
    const std::string text = ToText(store_);
    // The whole store is serialized and searched for every placeholder-led /files/ address, so
    // such addresses are found in any field without naming the fields.
    const std::string prefix = std::string(kBasePlaceholder) + "/files/";
    for (std::size_t pos = text.find(prefix); pos != std::string::npos;
         pos = text.find(prefix, pos + 1)) {
        // An address runs to the next quote, the end of its JSON string. The placeholder is cut
        // off so that the path starts at /files/.
        const std::size_t end = text.find('"', pos);
        const std::string path =
            text.substr(pos + kBasePlaceholder.size(), end - pos - kBasePlaceholder.size());
        // Only .png paths not already stored get the 1x1 PNG, so snapshot images and attachments
        // stored above keep their own bytes.
        if (path.size() > 4 && path.ends_with(".png") && !files_.contains(path))
            files_[path] = {"image/png", std::make_shared<const std::string>(PixelPng())};
    }
}

}  // namespace vessik::cloud
