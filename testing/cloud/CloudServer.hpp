#pragma once

// The stand-in cloud: the issue-tracking service's REST API and its OpenID Connect identity
// provider, served over TLS on 127.0.0.1 from in-memory data, for tests and the demo. See
// README.md in this folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CloudResponse.hpp"
#include "LoggedRequest.hpp"
#include "Misbehaviour.hpp"
#include "OAuthClient.hpp"
#include "TestCa.hpp"

namespace vessik::cloud {

// The folder of the fixture files this library was built with.
std::filesystem::path DefaultFixturesDir();
// The folder of the static test pages this library was built with (served under /pages/).
std::filesystem::path DefaultPagesDir();

struct CloudServerOptions {
    LeafKind leaf = LeafKind::Good;
    std::filesystem::path fixturesDir = DefaultFixturesDir();
    // Files served as they are under /pages/<name> (names of letters, digits, ".", "-", "_"; one
    // level of sub-folders); any other page address gets a generated page.
    std::filesystem::path pagesDir = DefaultPagesDir();
    // Bound of every network step of a connection (handshake, each read of a request, each
    // write of an answer, waiting for the next request on a kept-alive connection), never of a
    // whole answer; times VESSIK_TEST_TIME_SCALE (1 to 100) as the server is made.
    std::chrono::milliseconds ioTimeout{15000};
    // Largest request body accepted (413 beyond it).
    std::uint64_t bodyLimit = 256ull << 20;
    // The host name written into the addresses the server hands out (discovery document,
    // redirects, file addresses): "127.0.0.1" or "localhost". The server listens on 127.0.0.1
    // either way.
    std::string publicHost = "127.0.0.1";
    // The log keeps at most this many requests, dropping the oldest; 0: no bound. Tests keep
    // everything; the long-running demo program bounds it.
    std::size_t logLimit = 0;
};

class CloudServer {
public:
    using Options = CloudServerOptions;

    explicit CloudServer(Options options = {});
    ~CloudServer();  // stops
    CloudServer(const CloudServer&) = delete;
    CloudServer& operator=(const CloudServer&) = delete;

    // ---- Life cycle. Start binds 127.0.0.1 on a free port and serves on its own thread; Stop
    // closes every connection (stalled ones included) and joins that thread. The server can be
    // started again (on a new port); its data, log and tokens stay.
    void Start();
    void Stop();
    bool IsRunning() const;

    std::uint16_t Port() const;        // 0 while stopped
    std::string HostPort() const;      // "<publicHost>:<port>": the host text clients are given
    std::string BaseUrl() const;       // "https://<publicHost>:<port>"
    std::string DiscoveryUrl() const;  // BaseUrl() + "/.well-known/openid-configuration"
    std::string PagesUrl() const;      // BaseUrl() + "/pages"

    // ---- Certificates.
    const TestCa& Ca() const;
    void WriteCaPem(const std::filesystem::path& file) const;
    // The leaf presented on connections accepted from now on.
    void SetLeaf(LeafKind kind);
    LeafKind Leaf() const;

    // ---- Request log (every complete request, in arrival order, with its misbehaviour).
    std::vector<LoggedRequest> Requests() const;
    std::vector<LoggedRequest> RequestsMatching(const RouteMatch& match) const;
    std::size_t RequestCount() const;
    void ClearRequests();
    // Waits until at least `count` requests are logged; false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

    // ---- Misbehaviour. The first rule (in the order added) that matches a request and has
    // uses left applies to it; `times` is a count of requests or kAlways.
    void Misbehave(RouteMatch match, Misbehaviour what, int times = 1);
    void ClearMisbehaviours();
    std::size_t StalledCount() const;
    bool WaitForStalled(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` answers of ExtraAnswer rules have been written whole (so a
    // client's next request goes out after them); false on time-out.
    bool WaitForExtraAnswers(std::size_t count, std::chrono::milliseconds timeout) const;
    // Lets every stalled request be answered normally now.
    void ReleaseStalls();
    // Closes every kept-alive connection that waits for its next request (as a server does
    // after its idle time-out); returns once they are closed.
    void CloseIdleConnections();
    // Sends every kept-alive connection that waits for its next request an answer of `status`
    // it never asked for, then closes it (as servers send 408 after their idle time-out);
    // returns once the answers are written.
    void AnswerIdleConnections(int status);

    // ---- Identity provider.
    void SetOAuthClient(OAuthClient client);
    OAuthClient GetOAuthClient() const;
    // Lifetime of the access tokens issued from now on (0: expired at once).
    void SetAccessTokenLifetime(std::chrono::seconds lifetime);
    // The user the provider signs in (the author of what is created); the first user of the
    // fixtures by default.
    void SetSignedInUser(std::int32_t userId);
    std::string MintAccessToken();
    TokenPair MintTokens();
    bool IsAccessTokenValid(std::string_view token) const;
    bool IsRefreshTokenValid(std::string_view token) const;
    void RevokeTokens();
    // While `error` is not empty, the authorization endpoint sends the browser back with that
    // error and description and no code, as when the user declines; an empty one signs in again.
    void DeclineAuthorizations(std::string error, std::string description = {});

    // ---- Clock.
    // From now on the dates the cloud writes (and the times of its ID tokens) start from
    // `unixSeconds` (seconds since 1970, UTC) and run on from there; the system's time until then.
    void SetClock(std::int64_t unixSeconds);

    // ---- Data and direct calls.
    // Answers a request as the server would, without a connection, the log or misbehaviour.
    CloudResponse Call(std::string method, std::string target,
                       std::vector<HeaderField> headers = {}, std::string body = {});
    // Adds a file served by GET <path> (path under /files/), e.g. a download for a test.
    void PutFile(std::string path, std::string contentType, std::string bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vessik::cloud
