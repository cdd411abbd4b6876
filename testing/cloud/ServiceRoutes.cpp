// Routing of the REST API: one table of method, path pattern and operation.
//
// A path finds its route in three steps. The first pattern in the table with the path's shape
// (same number of segments, literal words equal ignoring case) names the resource; its
// placeholders are resolved left to right ({project}, {issue}, {viewpoint} and {model} must exist:
// 404 otherwise). The rows with that same pattern answer its methods; another method gets 405
// with their list in "Allow". A path no pattern has gets 404, after resolving the placeholders of
// the pattern it shares the most leading segments with, so a missing project or issue is named.

#include "JsonHelpers.hpp"
#include "ServiceData.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

using namespace json;

const std::vector<ServiceData::Route>& ServiceData::Routes() {
    // Order matters: Handle takes the first pattern with a path's shape. Only rows whose pattern
    // strings are identical, character for character, share their methods and the Allow list, so
    // the "models" and "Models" rows form separate groups. The table is built once, on the first
    // call.
    static const std::vector<Route> routes{
        {"GET", "/v3/hubs", &ServiceData::Hubs},
        {"GET", "/v3/hubs/{hub}/users", &ServiceData::HubUsers},
        {"GET", "/v3/hubs/{hub}/projects", &ServiceData::Projects},
        {"GET", "/v3/hubs/{hub}/projects/{projectId}", &ServiceData::Project},

        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues", &ServiceData::ListIssues},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Issues", &ServiceData::CreateIssue},
        {"PATCH", "/v3/hubs/{hub}/projects/{project}/Issues", &ServiceData::PatchIssues},
        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}", &ServiceData::GetIssue},
        {"PUT", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}", &ServiceData::UpdateIssue},
        {"PATCH", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}", &ServiceData::ArchiveIssue},
        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/History",
         &ServiceData::IssueHistory},

        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Attachments",
         &ServiceData::ListAttachments},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Attachments",
         &ServiceData::PostAttachment},
        {"DELETE", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Attachments/{attachment}",
         &ServiceData::DeleteAttachment},

        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Comments",
         &ServiceData::ListIssueComments},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Comments",
         &ServiceData::PostIssueComment},
        {"DELETE", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Comments/{comment}",
         &ServiceData::DeleteIssueComment},

        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints",
         &ServiceData::ListViewpoints},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints",
         &ServiceData::PostViewpoint},
        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints/{viewpoint}",
         &ServiceData::GetViewpoint},
        {"PUT", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints/{viewpoint}",
         &ServiceData::PutViewpoint},
        {"GET", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints/{viewpoint}/Comments",
         &ServiceData::ListViewpointComments},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints/{viewpoint}/Comments",
         &ServiceData::PostViewpointComment},
        {"DELETE",
         "/v3/hubs/{hub}/projects/{project}/Issues/{issue}/Viewpoints/{viewpoint}/Comments/"
         "{comment}",
         &ServiceData::DeleteViewpointComment},

        {"GET", "/v3/hubs/{hub}/projects/{project}/Models", &ServiceData::ListModels},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Models", &ServiceData::PostModel},
        // Before "Models/{model}": "folders" is not a model.
        {"GET", "/v3/hubs/{hub}/projects/{project}/models/folders", &ServiceData::ListFolders},
        {"PUT", "/v3/hubs/{hub}/projects/{project}/models/{model}", &ServiceData::MoveModel},
        {"POST", "/v3/hubs/{hub}/projects/{project}/Models/{model}/Revisions",
         &ServiceData::PostRevision},

        {"POST", "/v3/hubs/{hub}/projects/{project}/sheets", &ServiceData::PostSheets},
    };
    return routes;
}

namespace {

std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments;
    // A path that is empty or lacks a leading '/' gives no segments. "/" gives one empty segment,
    // and a trailing slash adds an empty last segment.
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

// A pattern's segments; views into the table's literals.
std::vector<std::string_view> PatternSegments(std::string_view pattern) {
    std::vector<std::string_view> segments;
    // Drops the first character without checking it, so each pattern must begin with '/', as every
    // table row does.
    pattern.remove_prefix(1);
    for (;;) {
        const std::size_t slash = pattern.find('/');
        segments.push_back(pattern.substr(0, slash));
        if (slash == std::string_view::npos) break;
        pattern.remove_prefix(slash + 1);
    }
    return segments;
}

bool IsPlaceholder(std::string_view segment) {
    // "{}" and shorter strings are not placeholders; any other braced segment is one, whatever its
    // name.
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// How many leading segments of the path the pattern matches.
std::size_t LeadingMatch(const std::vector<std::string_view>& pattern,
                         const std::vector<std::string>& path) {
    // A placeholder matches any segment, even an empty one; literals compare ignoring case.
    // "/V3/HUBS/x/teams" against "/v3/hubs/{hub}/users" stops at 3.
    std::size_t i = 0;
    while (i < pattern.size() && i < path.size() &&
           (IsPlaceholder(pattern[i]) || EqualsIgnoringCase(path[i], pattern[i])))
        ++i;
    return i;
}

CloudResponse NotFound() {
    return CloudResponse::Error(404, "no such resource");
}

}  // namespace

std::optional<CloudResponse> ServiceData::Bind(std::string_view placeholder,
                                               const std::string& segment, RouteArgs& args) {
    // A segment that is not a 32-bit integer leaves id empty, and every placeholder that needs an
    // id then answers 404.
    const auto id = ParseInt32(segment);
    if (placeholder == "{hub}") {
        args.hub = segment;
    } else if (placeholder == "{projectId}") {
        // {projectId} is only parsed, not looked up, so an unknown project id still reaches the
        // operation.
        if (!id) return NotFound();
        args.projectId = *id;
    } else if (placeholder == "{project}") {
        if (!id) return NotFound();
        args.projectId = *id;
        // Looks the project up in args.hub, which relies on {hub} coming before {project} in the
        // pattern.
        args.project = FindProject(args.hub, *id);
        if (args.project == nullptr) return CloudResponse::Error(404, "no such project");
    } else if (placeholder == "{issue}") {
        args.issue = id ? FindIssue(args.projectId, *id) : nullptr;
        if (args.issue == nullptr) return CloudResponse::Error(404, "no such issue");
    } else if (placeholder == "{viewpoint}") {
        // Dereferences args.issue, so every pattern with {viewpoint} must bind {issue} first; a
        // failed {issue} has already returned.
        args.viewpoint = id ? FindById((*args.issue)["Viewpoints"], *id) : nullptr;
        if (args.viewpoint == nullptr) return CloudResponse::Error(404, "no such viewpoint");
    } else if (placeholder == "{model}") {
        // Looks the model up by the project id bound earlier, so another project's model gives
        // 404.
        args.model = id ? FindModel(args.projectId, *id) : nullptr;
        if (args.model == nullptr) return CloudResponse::Error(404, "no such model");
    } else {
        args.item = segment;  // an operation's own identifier: {comment}, {attachment}
    }
    return std::nullopt;
}

CloudResponse ServiceData::Handle(const LoggedRequest& request, std::int32_t userId) {
    // Split once, on first use; the indices match Routes(), since both come from the same static
    // table.
    static const std::vector<std::vector<std::string_view>> patterns = [] {
        std::vector<std::vector<std::string_view>> split;
        for (const Route& route : Routes()) split.push_back(PatternSegments(route.path));
        return split;
    }();
    const std::vector<Route>& routes = Routes();

    // The lock covers matching, binding and the operation itself, so operations run one at a time
    // against the store.
    std::lock_guard lock(mutex_);
    const std::vector<std::string> path = Segments(request.path);
    std::size_t found = routes.size();  // the first route with the path's shape
    std::size_t nearest = 0;            // else the one sharing the most leading segments
    std::size_t nearestLength = 0;
    // Stops at the first full match. Otherwise the longest leading match is kept, and a tie goes
    // to the longer pattern. ".../Issues/9/Nope" (8 segments) shares 7 with Issues/{issue}/History
    // and with the 11-segment viewpoint-comment DELETE row, and keeps the latter, which then binds
    // hub, project and issue.
    for (std::size_t r = 0; r < routes.size() && found == routes.size(); ++r) {
        const std::size_t length = LeadingMatch(patterns[r], path);
        if (length == path.size() && length == patterns[r].size()) {
            found = r;
        } else if (length > nearestLength ||
                   (length == nearestLength && patterns[r].size() > patterns[nearest].size())) {
            nearest = r;
            nearestLength = length;
        }
    }

    RouteArgs args{request, userId};
    const std::vector<std::string_view>& pattern =
        patterns[found != routes.size() ? found : nearest];
    // A found route binds every segment. A miss binds only the shared prefix, so a path under a
    // missing project or issue reports that instead of the generic 404.
    const std::size_t bound = found != routes.size() ? pattern.size() : nearestLength;
    for (std::size_t i = 0; i < bound; ++i) {
        if (!IsPlaceholder(pattern[i])) continue;
        // Binds left to right and returns the first failure, so an unknown project hides an
        // unknown issue after it.
        if (auto error = Bind(pattern[i], path[i], args)) return *error;
    }
    if (found == routes.size()) return NotFound();

    std::string allowed;
    for (const Route& route : routes) {
        if (std::string_view(route.path) != routes[found].path) continue;
        // Runs the first row whose method matches. The others are collected in table order, so PUT
        // on ".../Issues" gets 405 with "Allow: GET, POST, PATCH".
        if (route.method == request.method) return (this->*route.operation)(args);
        allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
    }
    CloudResponse response = CloudResponse::Error(405, "method not allowed");
    response.headers.push_back({"Allow", allowed});
    return response;
}

}  // namespace vessik::cloud
