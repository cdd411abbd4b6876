#include "CloudServer.hpp"

#include "CloudCore.hpp"
#include "HttpServer.hpp"

namespace vessik::cloud {

// The macro is fixed when this library is compiled, so the path is the build's, not the running
// program's.
std::filesystem::path DefaultFixturesDir() {
    return VK_CLOUD_FIXTURES_DIR;
}

std::filesystem::path DefaultPagesDir() {
    return VK_CLOUD_PAGES_DIR;
}

struct CloudServer::Impl {
    explicit Impl(const Options& options)
        : core(options), http(core, ca, options.ioTimeout, options.bodyLimit, options.leaf) {}

    std::mutex lifeMutex;  // Start and Stop
    TestCa ca;
    CloudCore core;
    HttpServer http;
};

CloudServer::CloudServer(Options options) : impl_(std::make_unique<Impl>(options)) {}

CloudServer::~CloudServer() {
    // Stopping joins the I/O thread before the Impl members that thread uses are destroyed.
    Stop();
}

void CloudServer::Start() {
    std::lock_guard lock(impl_->lifeMutex);
    // A second Start while running changes nothing, so the port stays the same.
    if (impl_->http.IsRunning()) return;
    // The core learns the port only here, so the addresses it hands out follow each run's fresh
    // port.
    impl_->core.SetPort(impl_->http.Start());
}

void CloudServer::Stop() {
    std::lock_guard lock(impl_->lifeMutex);
    impl_->http.Stop();
    // Zeroing the port makes Port() report 0 while stopped; the log, data and tokens stay in the
    // core.
    impl_->core.SetPort(0);
}

bool CloudServer::IsRunning() const {
    std::lock_guard lock(impl_->lifeMutex);
    return impl_->http.IsRunning();
}

std::uint16_t CloudServer::Port() const {
    return impl_->core.Port();
}

std::string CloudServer::HostPort() const {
    const std::string base = impl_->core.BaseUrl();
    return base.substr(std::string_view("https://").size());
}

std::string CloudServer::BaseUrl() const {
    return impl_->core.BaseUrl();
}

std::string CloudServer::DiscoveryUrl() const {
    return BaseUrl() + std::string(IdentityProvider::kDiscoveryPath);
}

std::string CloudServer::PagesUrl() const {
    return BaseUrl() + "/pages";
}

const TestCa& CloudServer::Ca() const {
    return impl_->ca;
}

void CloudServer::WriteCaPem(const std::filesystem::path& file) const {
    impl_->ca.WriteCaPem(file);
}

void CloudServer::CloseIdleConnections() {
    impl_->http.CloseIdleConnections();
}

void CloudServer::AnswerIdleConnections(int status) {
    // The core turns the status into a whole answer before the HTTP server writes it to the idle
    // connections.
    impl_->http.AnswerIdleConnections(CloudCore::UnaskedAnswer(status));
}

void CloudServer::SetLeaf(LeafKind kind) {
    impl_->http.SetLeaf(kind);
}

LeafKind CloudServer::Leaf() const {
    return impl_->http.Leaf();
}

std::vector<LoggedRequest> CloudServer::Requests() const {
    return impl_->core.Requests();
}

std::vector<LoggedRequest> CloudServer::RequestsMatching(const RouteMatch& match) const {
    std::vector<LoggedRequest> matching;
    // Requests() returns a copy, so matching entries can be moved out of it without touching the
    // log.
    for (LoggedRequest& request : impl_->core.Requests())
        if (match.Matches(request)) matching.push_back(std::move(request));
    return matching;
}

std::size_t CloudServer::RequestCount() const {
    return impl_->core.RequestCount();
}

void CloudServer::ClearRequests() {
    impl_->core.ClearRequests();
}

bool CloudServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    return impl_->core.WaitForRequests(count, timeout);
}

void CloudServer::Misbehave(RouteMatch match, Misbehaviour what, int times) {
    impl_->core.Misbehave(std::move(match), std::move(what), times);
}

void CloudServer::ClearMisbehaviours() {
    impl_->core.ClearMisbehaviours();
}

std::size_t CloudServer::StalledCount() const {
    return impl_->core.StalledCount();
}

bool CloudServer::WaitForStalled(std::size_t count, std::chrono::milliseconds timeout) const {
    return impl_->core.WaitForStalled(count, timeout);
}

bool CloudServer::WaitForExtraAnswers(std::size_t count, std::chrono::milliseconds timeout) const {
    return impl_->core.WaitForExtraAnswers(count, timeout);
}

void CloudServer::ReleaseStalls() {
    // Held so that a release cannot run while Start or Stop is replacing the server's I/O state.
    std::lock_guard lock(impl_->lifeMutex);
    impl_->http.ReleaseStalls();
}

void CloudServer::SetOAuthClient(OAuthClient client) {
    impl_->core.Identity().SetClient(std::move(client));
}

OAuthClient CloudServer::GetOAuthClient() const {
    return impl_->core.Identity().Client();
}

void CloudServer::SetAccessTokenLifetime(std::chrono::seconds lifetime) {
    impl_->core.Identity().SetAccessTokenLifetime(lifetime);
}

void CloudServer::SetClock(std::int64_t unixSeconds) {
    impl_->core.Clock().Set(unixSeconds);
}

void CloudServer::SetSignedInUser(std::int32_t userId) {
    impl_->core.Identity().SetSignedInUser(userId);
}

std::string CloudServer::MintAccessToken() {
    return impl_->core.Identity().Mint().accessToken;
}

TokenPair CloudServer::MintTokens() {
    return impl_->core.Identity().Mint();
}

bool CloudServer::IsAccessTokenValid(std::string_view token) const {
    // A token counts as valid when the identity provider can name its user.
    return impl_->core.Identity().UserOfAccessToken(token).has_value();
}

bool CloudServer::IsRefreshTokenValid(std::string_view token) const {
    return impl_->core.Identity().IsRefreshTokenValid(token);
}

void CloudServer::RevokeTokens() {
    impl_->core.Identity().RevokeTokens();
}

void CloudServer::DeclineAuthorizations(std::string error, std::string description) {
    impl_->core.Identity().DeclineAuthorizations(std::move(error), std::move(description));
}

CloudResponse CloudServer::Call(std::string method, std::string target,
                                std::vector<HeaderField> headers, std::string body) {
    // Serve is called directly, without Decide, so the request is neither logged nor matched
    // against misbehaviour rules.
    const LoggedRequest request = MakeLoggedRequest(std::move(method), std::move(target),
                                                    std::move(headers), std::move(body));
    return impl_->core.Serve(request);
}

void CloudServer::PutFile(std::string path, std::string contentType, std::string bytes) {
    impl_->core.Data().PutFile(std::move(path), std::move(contentType), std::move(bytes));
}

}  // namespace vessik::cloud
