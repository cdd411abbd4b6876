#include <cstring>

#include "Authentication/PellaroAuthenticator.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Https/HttpsRequest.hpp"
#include "Json/Serialization.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace mirlec::services {

using namespace pellaro::models;

namespace {

// The body of an archive request, byte for byte.
const std::string archiveText = "{\n\"ArchiveIssue\":true\n}";

enum class Verb { Post, Put, Patch };

// One JSON write to the service: bearer token and JSON content type.
HttpsResult SendJson(const GS::UniString& host, const GS::UniString& path, Verb verb,
                     const std::string& body) {
    HttpsRequest request(host.ToUtf8(), path.ToUtf8(), "443", 11);
    const GS::UniString token =
        authentication::PellaroAuthenticator::GetInstance()->GetAccessToken();
    request.AddHeader("Authorization", "Bearer " + token.ToUtf8());
    request.AddHeader("Content-Type", "application/json");
    switch (verb) {
        case Verb::Post:
            return request.Post(body);
        case Verb::Put:
            return request.Put(body);
        case Verb::Patch:
            break;
    }
    return request.Patch(body);
}

}  // namespace

std::optional<Issue> PellaroClient::CreateIssue(const GS::UniString& hubId, Int32 projectId,
                                                const requests::put::Issue& issue,
                                                std::optional<requests::put::Viewpoint> viewpoint,
                                                GSConstHandle image) {
    TakeToken();
    const HttpsResult answer = SendJson(ApiHost(), paths::Project(hubId, projectId) + "/Issues",
                                        Verb::Post, Mirlec::Json::Serialize(issue, true).ToUtf8());
    if (answer.status != 201) {
        SetLastError(answer.status, GS::UniString(answer.body));
        return std::nullopt;
    }
    Issue created = Mirlec::Json::Deserialize<Issue>(GS::UniString(answer.body));
    // Without an identifier there is no issue to hang the viewpoint on.
    if (viewpoint.has_value() && created.Id.HasValue())
        CreateViewpoint(hubId, projectId, created.Id.Get(), *viewpoint, image);
    return created;
}

std::optional<Issue> PellaroClient::UpdateIssue(const GS::UniString& hubId, Int32 projectId,
                                                Int32 issueId, const requests::put::Issue& issue) {
    TakeToken();
    const HttpsResult answer =
        SendJson(ApiHost(), paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId),
                 Verb::Put, Mirlec::Json::Serialize(issue, true).ToUtf8());
    if (answer.status != 200) {
        SetLastError(answer.status, GS::UniString(answer.body));
        return std::nullopt;
    }
    return Mirlec::Json::Deserialize<Issue>(GS::UniString(answer.body));
}

bool PellaroClient::PatchIssues(const GS::UniString& hubId, Int32 projectId,
                                requests::patch::PatchIssues patch) {
    TakeToken();
    const HttpsResult answer = SendJson(ApiHost(), paths::Project(hubId, projectId) + "/Issues",
                                        Verb::Patch, Mirlec::Json::Serialize(patch, true).ToUtf8());
    return answer.status == 200;
}

bool PellaroClient::ArchiveIssue(const GS::UniString& hubId, Int32 projectId, Int32 issueId) {
    TakeToken();
    const HttpsResult answer =
        SendJson(ApiHost(), paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId),
                 Verb::Patch, archiveText);
    return answer.status == 200;
}

std::optional<Comment> PellaroClient::CreateIssueComment(const GS::UniString& hubId,
                                                         Int32 projectId, Int32 issueId,
                                                         const requests::put::Comment& comment) {
    TakeToken();
    const HttpsResult answer = SendJson(
        ApiHost(),
        paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) + "/Comments",
        Verb::Post, Mirlec::Json::Serialize(comment, true).ToUtf8());
    if (answer.status != 200 && answer.status != 201) return std::nullopt;
    return Mirlec::Json::Deserialize<Comment>(answer.body.c_str());
}

std::optional<Comment> PellaroClient::CreateViewpointComment(
    const GS::UniString& hubId, Int32 projectId, Int32 issueId, Int32 viewpointId,
    const requests::put::Comment& comment) {
    TakeToken();
    const HttpsResult answer =
        SendJson(ApiHost(),
                 paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                     "/Viewpoints/" + paths::Decimal(viewpointId) + "/Comments",
                 Verb::Post, Mirlec::Json::Serialize(comment, true).ToUtf8());
    if (answer.status != 200 && answer.status != 201) return std::nullopt;
    return Mirlec::Json::Deserialize<Comment>(answer.body.c_str());
}

DownloadedFile PellaroClient::DownloadFile(const Image& image) {
    TakeToken();
    DownloadedFile result;
    const std::string url = image.Url.HasValue() ? image.Url.Get().ToUtf8() : std::string();

    // "https://host[:port]/a/b?c": the scheme, then the host piece, then the path pieces;
    // doubled and trailing slashes vanish.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= url.size()) {
        const std::size_t slash = url.find('/', start);
        const std::size_t end = slash == std::string::npos ? url.size() : slash;
        if (end > start) pieces.push_back(url.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Downloads go over verified TLS only.
    if (pieces.size() < 2 || (pieces[0] != "https:" && pieces[0] != "HTTPS:")) return result;
    std::string target;
    for (std::size_t i = 2; i < pieces.size(); ++i) target += "/" + pieces[i];
    if (target.empty()) target = "/";

    const HttpsGetResult answer = HttpsRequest(pieces[1], target, "443", 11).Get();
    if (answer.status != 200) return result;
    for (const auto& [value, name] : answer.headers) {
        if (GS::UniString(name).IsEqual("Content-Type", GS::CaseInsensitive)) {
            GSHandle data = BMAllocateHandle(static_cast<GSSize>(answer.body.size()), 0, 0);
            if (data == nullptr) return result;
            BNCopyMemory(*data, answer.body.data(), static_cast<GSSize>(answer.body.size()));
            result.data = data;
            result.contentType = GS::UniString(value);
            return result;
        }
    }
    return result;
}

}  // namespace mirlec::services
