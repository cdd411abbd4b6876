// Routing of the REST API: /v3/hubs/{hub}/projects/{project}/... onto the data operations.

#include <initializer_list>
#include <limits>
#include <vector>

#include "JsonHelpers.hpp"
#include "ServiceData.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

using namespace json;

namespace {

std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments;
    if (path.empty() || path.front() != '/') return segments;
    path.remove_prefix(1);
    for (;;) {
        const std::size_t slash = path.find('/');
        segments.push_back(PercentDecode(path.substr(0, slash), false));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return segments;
}

std::optional<std::int32_t> Id(const std::string& text) {
    const auto value = ParseInt(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

CloudResponse NotFound() {
    return CloudResponse::Error(404, "no such resource");
}

CloudResponse MethodNotAllowed(std::initializer_list<const char*> allowed) {
    std::string list;
    for (const char* method : allowed) list += (list.empty() ? "" : ", ") + std::string(method);
    CloudResponse response = CloudResponse::Error(405, "method not allowed");
    response.headers.push_back({"Allow", list});
    return response;
}

}  // namespace

CloudResponse ServiceData::Handle(const LoggedRequest& request, std::int32_t userId) {
    std::lock_guard lock(mutex_);
    const std::vector<std::string> s = Segments(request.path);
    const std::string& m = request.method;
    const std::size_t n = s.size();
    auto is = [&](std::size_t i, std::string_view word) {
        return i < n && EqualsIgnoringCase(s[i], word);
    };
    if (!is(0, "v3") || !is(1, "hubs")) return NotFound();

    if (n == 2) return m == "GET" ? Hubs() : MethodNotAllowed({"GET"});
    const std::string& hub = s[2];
    if (n == 4 && is(3, "users")) return m == "GET" ? HubUsers(hub) : MethodNotAllowed({"GET"});
    if (!is(3, "projects")) return NotFound();
    if (n == 4) return m == "GET" ? Projects(hub) : MethodNotAllowed({"GET"});
    const auto projectId = Id(s[4]);
    if (!projectId) return NotFound();
    if (n == 5) return m == "GET" ? Project(hub, *projectId) : MethodNotAllowed({"GET"});
    const Value* project = FindProject(hub, *projectId);
    if (project == nullptr) return CloudResponse::Error(404, "no such project");

    // …/Issues...
    if (is(5, "Issues")) {
        if (n == 6) {
            if (m == "GET") return ListIssues(*project, request);
            if (m == "POST") return CreateIssue(*project, request, userId);
            if (m == "PATCH") return PatchIssues(*project, request, userId);
            return MethodNotAllowed({"GET", "POST", "PATCH"});
        }
        const auto issueId = Id(s[6]);
        Value* issue = issueId ? FindIssue(*projectId, *issueId) : nullptr;
        if (issue == nullptr) return CloudResponse::Error(404, "no such issue");
        if (n == 7) {
            if (m == "GET") {
                rapidjson::Document out;
                return CloudResponse::Json(200, Render(PublicCopy(*issue, out.GetAllocator())));
            }
            if (m == "PUT") return UpdateIssue(*project, *issue, request, userId);
            if (m == "PATCH") return ArchiveIssue(*issue, request, userId);
            return MethodNotAllowed({"GET", "PUT", "PATCH"});
        }
        if (is(7, "History") && n == 8) {
            if (m != "GET") return MethodNotAllowed({"GET"});
            rapidjson::Document out(rapidjson::kObjectType);
            out.AddMember("ChangeSets", Value((*issue)["_History"], out.GetAllocator()),
                          out.GetAllocator());
            return CloudResponse::Json(200, Render(out));
        }
        if (is(7, "Attachments")) {
            Value& attachments = (*issue)["_Attachments"];
            if (n == 8) {
                if (m == "GET") return CloudResponse::Json(200, Render(attachments));
                if (m == "POST") return PostAttachment(*issue, request);
                return MethodNotAllowed({"GET", "POST"});
            }
            if (n == 9) {
                if (m != "DELETE") return MethodNotAllowed({"DELETE"});
                const auto id = Id(s[8]);
                const Value* attachment = id ? FindById(attachments, *id) : nullptr;
                if (attachment == nullptr) return CloudResponse::Error(404, "no such attachment");
                const std::string url = StringOf(Get(*attachment, "Url"));
                files_.erase(url.substr(std::min(url.size(), std::string_view("{{base}}").size())));
                EraseById(attachments, *id);
                return CloudResponse::Text(200, "", "text/plain");
            }
            return NotFound();
        }
        if (is(7, "Comments")) {
            Value& comments = (*issue)["_Comments"];
            if (n == 8) {
                if (m == "GET") return CloudResponse::Json(200, Render(comments));
                if (m == "POST") return PostComment(comments, request, userId);
                return MethodNotAllowed({"GET", "POST"});
            }
            if (n == 9) {
                if (m != "DELETE") return MethodNotAllowed({"DELETE"});
                const auto id = Id(s[8]);
                if (!id || !EraseById(comments, *id))
                    return CloudResponse::Error(404, "no such comment");
                return CloudResponse::Text(200, "", "text/plain");
            }
            return NotFound();
        }
        if (is(7, "Viewpoints")) {
            Value& viewpoints = (*issue)["Viewpoints"];
            if (n == 8) {
                if (m == "GET") return CloudResponse::Json(200, Render(viewpoints));
                if (m == "POST") return PostViewpoint(*issue, nullptr, request, userId);
                return MethodNotAllowed({"GET", "POST"});
            }
            const auto viewpointId = Id(s[8]);
            Value* viewpoint = viewpointId ? FindById(viewpoints, *viewpointId) : nullptr;
            if (viewpoint == nullptr) return CloudResponse::Error(404, "no such viewpoint");
            if (n == 9) {
                if (m == "GET") return CloudResponse::Json(200, Render(*viewpoint));
                if (m == "PUT") return PostViewpoint(*issue, viewpoint, request, userId);
                return MethodNotAllowed({"GET", "PUT"});
            }
            if (is(9, "Comments")) {
                Value& comments = (*viewpoint)["Comments"];
                if (n == 10) {
                    if (m == "GET") return CloudResponse::Json(200, Render(comments));
                    if (m == "POST") return PostComment(comments, request, userId);
                    return MethodNotAllowed({"GET", "POST"});
                }
                if (n == 11) {
                    if (m != "DELETE") return MethodNotAllowed({"DELETE"});
                    const auto id = Id(s[10]);
                    if (!id || !EraseById(comments, *id))
                        return CloudResponse::Error(404, "no such comment");
                    return CloudResponse::Text(200, "", "text/plain");
                }
            }
            return NotFound();
        }
        return NotFound();
    }

    // …/Models, …/models/folders, …/models/{id}, …/Models/{id}/Revisions
    if (is(5, "Models")) {
        if (n == 6) {
            if (m == "GET") {
                rapidjson::Document out(rapidjson::kArrayType);
                for (const auto& model : store_["models"].GetArray())
                    if (IntOf(Get(model, "_ProjectId")) == *projectId)
                        out.PushBack(PublicCopy(model, out.GetAllocator()), out.GetAllocator());
                return CloudResponse::Json(200, Render(out));
            }
            if (m == "POST") return PostModel(*project, nullptr, request);
            return MethodNotAllowed({"GET", "POST"});
        }
        if (n == 7 && is(6, "folders")) {
            if (m != "GET") return MethodNotAllowed({"GET"});
            rapidjson::Document out(rapidjson::kArrayType);
            for (const auto& folder : store_["folders"].GetArray())
                if (IntOf(Get(folder, "_ProjectId")) == *projectId)
                    out.PushBack(PublicCopy(folder, out.GetAllocator()), out.GetAllocator());
            return CloudResponse::Json(200, Render(out));
        }
        const auto modelId = Id(s[6]);
        Value* model = nullptr;
        if (modelId)
            for (auto& candidate : store_["models"].GetArray())
                if (IntOf(Get(candidate, "Id")) == *modelId &&
                    IntOf(Get(candidate, "_ProjectId")) == *projectId)
                    model = &candidate;
        if (model == nullptr) return CloudResponse::Error(404, "no such model");
        if (n == 7) {
            if (m == "PUT") return MoveModel(*project, *model, request);
            return MethodNotAllowed({"PUT"});
        }
        if (n == 8 && is(7, "Revisions")) {
            if (m == "POST") return PostModel(*project, model, request);
            return MethodNotAllowed({"POST"});
        }
        return NotFound();
    }

    if (n == 6 && is(5, "sheets")) {
        if (m == "POST") return PostSheets(*project, request);
        return MethodNotAllowed({"POST"});
    }
    return NotFound();
}

}  // namespace vessik::cloud
