/*
 * Answers requests for a test HTTPS server. Decide first checks the misbehaviour rules, logs every
 * request with a rising sequence number, and then plans either a normal answer from Serve or a
 * transport-level action such as a drop, stall, huge body, chunked or trickled body, or an extra
 * answer. Serve routes the identity endpoints, the bearer-checked /v3 API, /files, /pages,
 * redirect hops and root pages. rulesMutex_ guards the rules and the redirect chains; logMutex_
 * guards the log and the stall and extra-answer counters. Every change under logMutex_ notifies
 * logChanged_, so tests can wait on any of these counters.
 */
#include "CloudCore.hpp"

#include <algorithm>

#include "JsonHelpers.hpp"
#include "StaticPage.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

namespace {

// Redirect chains are served beneath this prefix, as /_hops/<chain>/<k>.
constexpr std::string_view kHopPrefix = "/_hops/";

// Escapes the characters that matter in element content, so a request path can be placed in the
// page's title and heading: "a<b" becomes "a&lt;b".
std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Matches the folder itself or a path that continues with a slash: "/v3" and "/v3/projects" match
// "/v3", but "/v3x" does not.
bool Under(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

}  // namespace

CloudCore::CloudCore(const CloudServerOptions& options)
    : publicHost_(options.publicHost),
      logLimit_(options.logLimit),
      pagesDir_(options.pagesDir),
      data_(options.fixturesDir) {
    // Requests start out signed in as the first user of the fixture data.
    identity_.SetSignedInUser(data_.FirstUserId());
    data_.SetBaseUrl(BaseUrl());
}

// Called once the listening port is known, so that the links data_ builds carry it.
void CloudCore::SetPort(std::uint16_t port) {
    port_ = port;
    data_.SetBaseUrl(BaseUrl());
}

std::string CloudCore::BaseUrl() const {
    return "https://" + publicHost_ + ":" + std::to_string(port_.load());
}

// Only the first matching rule with a non-zero count applies. Only a positive count is
// decremented, and a rule whose count reaches zero is erased; erasing inside the loop is fine
// because the loop breaks right after.
Plan CloudCore::Decide(LoggedRequest request) {
    std::optional<Misbehaviour> what;
    {
        std::lock_guard lock(rulesMutex_);
        for (auto it = rules_.begin(); it != rules_.end(); ++it) {
            if (it->remaining == 0 || !it->match.Matches(request)) continue;
            what = it->what;
            if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
            break;
        }
    }
    // The misbehaviour's name is stored on the logged copy of the request, so tests can see which
    // requests were tampered with.
    if (what) request.misbehaviour = ToString(what->kind);
    {
        std::lock_guard lock(logMutex_);
        // The sequence number keeps rising even when old entries are trimmed or cleared.
        request.sequence = ++sequence_;
        log_.push_back(request);
        // A limit of zero keeps every entry; with a limit of 3, the fourth request pushes out the
        // oldest entry.
        if (logLimit_ != 0 && log_.size() > logLimit_) log_.erase(log_.begin());
    }
    // The notification is sent after the lock is released, waking WaitForRequests.
    logChanged_.notify_all();

    Plan plan;
    if (!what) {
        plan.response = Serve(request);
        return plan;
    }
    switch (what->kind) {
        case Misbehaviour::Kind::Status:
            plan.response = CloudResponse::Text(what->status, what->body, what->contentType);
            for (const HeaderField& field : what->headers)
                plan.response.SetHeader(field.name, field.value);
            break;
        case Misbehaviour::Kind::Drop:
            plan.action = Plan::Action::Drop;
            break;
        case Misbehaviour::Kind::Stall:
            plan.action = Plan::Action::Stall;
            break;
        case Misbehaviour::Kind::HugeBody:
            plan.action = Plan::Action::HugeBody;
            // The body is left empty here; hugeBytes tells the sending layer how many bytes to
            // produce instead.
            plan.response = CloudResponse::Text(what->status, "", what->contentType);
            plan.hugeBytes = what->bodyBytes;
            break;
        case Misbehaviour::Kind::Chunked:
            plan.action = Plan::Action::Chunked;
            plan.response = Serve(request);
            plan.chunkSize = what->chunkSize;
            break;
        case Misbehaviour::Kind::Redirect: {
            // An empty target redirects the client back to the address it asked for.
            const std::string target =
                what->redirectTarget.empty() ? request.target : what->redirectTarget;
            // With hops 3 and chain 5: Location /_hops/5/2, then Hop sends /_hops/5/3, then the
            // final target, so three redirects in all.
            if (what->hops <= 1) {
                plan.response = RedirectTo(what->status, target);
            } else {
                std::uint64_t id;
                {
                    // The first lock's scope has already ended, so taking rulesMutex_ again cannot
                    // deadlock.
                    std::lock_guard lock(rulesMutex_);
                    id = nextChain_++;
                    chains_[id] = {what->status, what->hops, target};
                }
                plan.response =
                    RedirectTo(what->status, std::string(kHopPrefix) + std::to_string(id) + "/2");
            }
            break;
        }
        case Misbehaviour::Kind::HeadWithBody:
            plan.action = Plan::Action::HeadWithBody;
            plan.response = CloudResponse::Text(what->status, "", what->contentType);
            plan.hugeBytes = what->bodyBytes;
            plan.sentBytes = what->sentBytes;
            break;
        case Misbehaviour::Kind::Trickle:
            plan.action = Plan::Action::Trickle;
            plan.response = CloudResponse::Text(what->status, "", what->contentType);
            plan.hugeBytes = what->bodyBytes;
            plan.sentBytes = what->sentBytes;
            plan.chunkSize = what->pieceBytes;
            plan.interval = what->interval;
            break;
        case Misbehaviour::Kind::ExtraAnswer:
            plan.action = Plan::Action::ExtraAnswer;
            plan.response = Serve(request);
            plan.extra = CloudResponse::Text(what->status, what->body, what->contentType);
            plan.extraInSameRecord = what->sameRecord;
            break;
        case Misbehaviour::Kind::ExtraHeaders:
            plan.response = Serve(request);
            // Header removals run before the configured fields are set.
            for (const std::string& name : what->removeHeaders) plan.response.RemoveHeader(name);
            for (const HeaderField& field : what->headers)
                plan.response.SetHeader(field.name, field.value);
            break;
    }
    return plan;
}

CloudResponse CloudCore::UnaskedAnswer(int status) {
    return CloudResponse::Error(status, "the connection was idle for too long");
}

CloudResponse CloudCore::RedirectTo(int status, const std::string& target) const {
    CloudResponse response = CloudResponse::Text(status, "", "text/plain");
    // Location is absolute, built from BaseUrl, so it carries the public host and port.
    response.headers.push_back({"Location", BaseUrl() + target});
    return response;
}

// Redirect number k of a chain lives at /_hops/<chain>/<k>.
CloudResponse CloudCore::Hop(const LoggedRequest& request) {
    // Serve calls Hop only for paths that start with kHopPrefix, so cutting off the prefix is
    // always in range.
    const std::string_view rest = std::string_view(request.path).substr(kHopPrefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return CloudResponse::Error(404, "no such redirect");
    const auto id = json::ParseInt(rest.substr(0, slash));
    const auto hop = json::ParseInt(rest.substr(slash + 1));
    if (!id || !hop) return CloudResponse::Error(404, "no such redirect");
    const auto chain = *id;
    const auto k = *hop;
    std::lock_guard lock(rulesMutex_);
    const auto it = chains_.find(static_cast<std::uint64_t>(chain));
    // Hop 1 is the redirect that Decide itself sent, so k must be at least 2. Chains are kept
    // after use, so a hop address can be followed again.
    if (it == chains_.end() || k < 2 || k > it->second.hops)
        return CloudResponse::Error(404, "no such redirect");
    if (k < it->second.hops)
        return RedirectTo(it->second.status, std::string(kHopPrefix) + std::to_string(chain) + "/" +
                                                 std::to_string(k + 1));
    return RedirectTo(it->second.status, it->second.finalTarget);
}

CloudResponse CloudCore::Page(const LoggedRequest& request) const {
    if (request.method != "GET") return CloudResponse::Error(405, "method not allowed");
    // A file from pagesDir_ takes precedence; otherwise a generated page is titled with the
    // decoded, escaped path.
    if (std::optional<CloudResponse> file = StaticPage(pagesDir_, request.path)) return *file;
    const std::string title = HtmlEscape(PercentDecode(request.path, false));
    return CloudResponse::Text(200,
                               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                                   title + "</title></head><body><h1>" + title +
                                   "</h1><p>A page of the stand-in cloud.</p></body></html>\n",
                               "text/html; charset=utf-8");
}

CloudResponse CloudCore::Service(const LoggedRequest& request) {
    const std::string authorization = request.Header("Authorization").value_or("");
    std::string_view token;
    // A token is read only when the header is longer than seven characters and starts with "Bearer
    // " in any case; a value of only blanks trims to empty and is treated as missing.
    if (authorization.size() > 7 && EqualsIgnoringCase(authorization.substr(0, 7), "Bearer "))
        token = TrimBlanks(std::string_view(authorization).substr(7));
    const auto user = token.empty() ? std::nullopt : identity_.UserOfAccessToken(token);
    if (!user) {
        CloudResponse response =
            CloudResponse::Error(401, "Authorization has been denied for this request.");
        response.headers.push_back(
            {"WWW-Authenticate", token.empty() ? "Bearer" : "Bearer error=\"invalid_token\""});
        return response;
    }
    return data_.Handle(request, *user);
}

// The order matters: exact identity paths first, then the API, files, pages and hops, with root
// pages last so they cannot shadow any of these.
CloudResponse CloudCore::Serve(const LoggedRequest& request) {
    const std::string& path = request.path;
    if (path == IdentityProvider::kDiscoveryPath) {
        if (request.method != "GET") return CloudResponse::Error(405, "method not allowed");
        return identity_.Discovery(BaseUrl());
    }
    if (path == IdentityProvider::kAuthorizePath) return identity_.Authorize(request);
    if (path == IdentityProvider::kTokenPath) return identity_.Token(request, BaseUrl());
    if (path == IdentityProvider::kEndSessionPath) return identity_.EndSession(request);
    if (path == IdentityProvider::kLoggedInPath) return identity_.LoggedIn(request);
    if (Under(path, "/v3")) return Service(request);
    if (path.starts_with("/files/")) {
        if (request.method != "GET") return CloudResponse::Error(405, "method not allowed");
        if (auto file = data_.File(path)) return *file;
        return CloudResponse::Error(404, "no such file");
    }
    if (Under(path, "/pages")) return Page(request);
    if (path.starts_with(kHopPrefix)) return Hop(request);
    // The pages also at the root, where the add-on's page host addresses them.
    if (request.method == "GET") {
        if (std::optional<CloudResponse> file = RootPage(pagesDir_, path)) return *file;
    }
    return CloudResponse::Error(404, "no such resource");
}

void CloudCore::StallBegins() {
    {
        std::lock_guard lock(logMutex_);
        ++stalled_;
    }
    logChanged_.notify_all();
}

void CloudCore::StallEnds() {
    {
        std::lock_guard lock(logMutex_);
        --stalled_;
    }
    logChanged_.notify_all();
}

void CloudCore::ExtraAnswerWritten() {
    {
        std::lock_guard lock(logMutex_);
        ++extraAnswers_;
    }
    logChanged_.notify_all();
}

std::vector<LoggedRequest> CloudCore::Requests() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

std::size_t CloudCore::RequestCount() const {
    std::lock_guard lock(logMutex_);
    return log_.size();
}

// sequence_ is not reset, so numbering continues after a clear.
void CloudCore::ClearRequests() {
    std::lock_guard lock(logMutex_);
    log_.clear();
}

// Returns at once when the count is already reached, and returns false when the timeout passes
// without reaching it.
bool CloudCore::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(logMutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

void CloudCore::Misbehave(RouteMatch match, Misbehaviour what, int times) {
    // Zero adds no rule; a negative count stores kAlways.
    if (times == 0) return;
    std::lock_guard lock(rulesMutex_);
    rules_.push_back({std::move(match), std::move(what), times < 0 ? kAlways : times});
}

// Redirect chains that were already handed out stay in place, so their hop addresses keep working.
void CloudCore::ClearMisbehaviours() {
    std::lock_guard lock(rulesMutex_);
    rules_.clear();
}

std::size_t CloudCore::StalledCount() const {
    std::lock_guard lock(logMutex_);
    return stalled_;
}

bool CloudCore::WaitForStalled(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(logMutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return stalled_ >= count; });
}

bool CloudCore::WaitForExtraAnswers(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(logMutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return extraAnswers_ >= count; });
}

}  // namespace vessik::cloud
