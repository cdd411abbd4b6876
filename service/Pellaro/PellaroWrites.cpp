#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Authentication/PellaroAuthenticator.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Https/HttpsRequest.hpp"
#include "Json/Serialization.hpp"
#include "Pellaro/AcceptedStatuses.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Url/Url.hpp"

namespace mirlec::services {

using namespace pellaro::models;

namespace {

// The body of an archive request, byte for byte.
const std::string archiveText = "{\n\"ArchiveIssue\":true\n}";

// A download address read as cut at every "/" with the empty pieces dropped: the scheme, the host,
// then the target's pieces, so that "https:/h/x" is the host h and "/a//b/" the target /a/b. The
// first piece is not looked at: the download always goes over TLS, so an address the service
// writes with another scheme is fetched the same way and nothing is sent in the clear. The host
// is checked as any address's.
std::optional<network::Url> DownloadAddress(const std::string& url) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < url.size();) {
        const std::size_t slash = std::min(url.find('/', start), url.size());
        if (slash > start) pieces.push_back(url.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() < 2) return std::nullopt;
    std::string normal = "https://" + pieces[1];
    for (std::size_t i = 2; i < pieces.size(); ++i) normal += "/" + pieces[i];
    auto address = network::ParseUrl(normal);
    if (address && address->path.empty()) address->path = "/";
    return address;
}

}  // namespace

std::optional<GS::UniString> PellaroClient::WriteJson(JsonVerb verb, const GS::UniString& path,
                                                      const std::string& body,
                                                      const GS::Array<Int32>& accepted,
                                                      Refusal refusal) {
    const auto send = [&] {
        HttpsRequest request(ApiHost().ToUtf8(), path.ToUtf8(), "443", 11);
        // The service echoes what was written (a comment's text, an issue's fields), escaped
        // perhaps to three times its bytes: an answer cut short would report a write it made
        // as not made, and a page that tries again would make it twice.
        request.SetBodyLimit(DefaultHttpsBodyLimit + 3 * static_cast<std::uint64_t>(body.size()));
        // The token was taken once already (for the shared client, which takes no part here).
        // Asking again is deliberate: this request carries its own Authorization field, and the
        // holder answers the same token unless it expired in between.
        const GS::UniString token =
            authentication::PellaroAuthenticator::GetInstance()->GetAccessToken();
        request.AddHeader("Authorization", "Bearer " + token.ToUtf8());
        request.AddHeader("Content-Type", "application/json");
        HttpsResult answer;
        switch (verb) {
            case JsonVerb::Post:
                answer = request.Post(body);
                break;
            case JsonVerb::Put:
                answer = request.Put(body);
                break;
            case JsonVerb::Patch:
                answer = request.Patch(body);
                break;
        }
        return httpclient::HttpResult{answer.status,
                                      GS::UniString(std::move(answer.body), CC_UTF8)};
    };
    return Exchange(send, accepted, refusal);
}

std::optional<Issue> PellaroClient::CreateIssue(const GS::UniString& hubId, Int32 projectId,
                                                const requests::put::Issue& issue,
                                                std::optional<requests::put::Viewpoint> viewpoint,
                                                GSConstHandle image) {
    const auto body =
        WriteJson(JsonVerb::Post, paths::Project(hubId, projectId) + "/Issues",
                  Mirlec::Json::Serialize(issue, true).ToUtf8(), only201, Refusal::Kept);
    if (!body) return std::nullopt;
    Issue created = Mirlec::Json::Deserialize<Issue>(*body);
    // Without an identifier there is no issue to hang the viewpoint on.
    if (viewpoint.has_value() && created.Id.HasValue())
        CreateViewpoint(hubId, projectId, created.Id.Get(), *viewpoint, image);
    return created;
}

std::optional<Issue> PellaroClient::UpdateIssue(const GS::UniString& hubId, Int32 projectId,
                                                Int32 issueId, const requests::put::Issue& issue) {
    const auto body = WriteJson(
        JsonVerb::Put, paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId),
        Mirlec::Json::Serialize(issue, true).ToUtf8(), only200, Refusal::Kept);
    if (!body) return std::nullopt;
    return Mirlec::Json::Deserialize<Issue>(*body);
}

bool PellaroClient::PatchIssues(const GS::UniString& hubId, Int32 projectId,
                                requests::patch::PatchIssues patch) {
    return WriteJson(JsonVerb::Patch, paths::Project(hubId, projectId) + "/Issues",
                     Mirlec::Json::Serialize(patch, true).ToUtf8(), only200, Refusal::Ignored)
        .has_value();
}

bool PellaroClient::ArchiveIssue(const GS::UniString& hubId, Int32 projectId, Int32 issueId) {
    return WriteJson(JsonVerb::Patch,
                     paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId),
                     archiveText, only200, Refusal::Ignored)
        .has_value();
}

std::optional<Comment> PellaroClient::CreateIssueComment(const GS::UniString& hubId,
                                                         Int32 projectId, Int32 issueId,
                                                         const requests::put::Comment& comment) {
    const auto body = WriteJson(
        JsonVerb::Post,
        paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) + "/Comments",
        Mirlec::Json::Serialize(comment, true).ToUtf8(), okOrCreated, Refusal::Ignored);
    if (!body) return std::nullopt;
    // The answer's bytes as C text, as they came.
    return Mirlec::Json::Deserialize<Comment>(body->ToUtf8().c_str());
}

std::optional<Comment> PellaroClient::CreateViewpointComment(
    const GS::UniString& hubId, Int32 projectId, Int32 issueId, Int32 viewpointId,
    const requests::put::Comment& comment) {
    const auto body =
        WriteJson(JsonVerb::Post,
                  paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                      "/Viewpoints/" + paths::Decimal(viewpointId) + "/Comments",
                  Mirlec::Json::Serialize(comment, true).ToUtf8(), okOrCreated, Refusal::Ignored);
    if (!body) return std::nullopt;
    return Mirlec::Json::Deserialize<Comment>(body->ToUtf8().c_str());
}

DownloadedFile PellaroClient::DownloadFile(const Image& image) {
    TakeToken();
    DownloadedFile result;
    const std::string url = image.Url.HasValue() ? image.Url.Get().ToUtf8() : std::string();

    // Downloads go over verified TLS only. The address is not quoted: its query may be a
    // signed grant.
    const auto address = DownloadAddress(url);
    if (!address) {
        SetLastError(GS::UniString("no host to download from in the address"));
        return result;
    }
    const std::string target = address->AfterAuthority();

    HttpsRequest request(address->authority, target, "443", 11);
    request.SetBodyLimit(configuration::DeploymentSettings::Current().downloadLimit);
    HttpsGetResult answer;
    try {
        answer = request.Get();
    } catch (const GS::GSException& e) {
        SetLastError(e.GetMessage());
        throw;
    }
    // A refused certificate, a body past the limit, any failed step: "-1: <why>". The body of
    // an accepted answer is the file, never needed as text.
    const bool taken = answer.status == 200;
    if (!Accept(httpclient::HttpResult{answer.status, taken ? GS::UniString()
                                                            : GS::UniString(answer.body, CC_UTF8)},
                only200, Refusal::Kept))
        return result;
    for (const auto& [value, name] : answer.headers) {
        if (!GS::UniString(name, CC_UTF8).IsEqual("Content-Type", GS::CaseInsensitive)) continue;
        // Whole or nothing: the caller never sees part of a file.
        GSHandle data = BMAllocateHandle(static_cast<GSSize>(answer.body.size()), 0, 0);
        if (data == nullptr) {
            SetLastError(GS::UniString("cannot hold a download of " +
                                       std::to_string(answer.body.size()) + " bytes"));
            return result;
        }
        BNCopyMemory(*data, answer.body.data(), static_cast<GSSize>(answer.body.size()));
        result.data = data;
        result.contentType = GS::UniString(value, CC_UTF8);
        return result;
    }
    SetLastError(GS::UniString("200: the download has no Content-Type field"));
    return result;
}

}  // namespace mirlec::services
