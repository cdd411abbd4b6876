#pragma once

// The OpenID Connect provider of the stand-in cloud: discovery, authorization (code + PKCE
// S256), token (authorization_code and rotating refresh_token grants) and end-session
// endpoints, the page that confirms a sign-in (where the add-on's loopback page sends the
// browser), and the access tokens the REST routes accept. Thread-safe.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "CloudResponse.hpp"
#include "LoggedRequest.hpp"
#include "OAuthClient.hpp"

namespace vessik::cloud {

class IdentityProvider {
public:
    static constexpr std::string_view kAuthorizePath = "/connect/authorize";
    static constexpr std::string_view kTokenPath = "/connect/token";
    static constexpr std::string_view kEndSessionPath = "/connect/endsession";
    static constexpr std::string_view kDiscoveryPath = "/.well-known/openid-configuration";
    static constexpr std::string_view kLoggedInPath = "/Account/LoggedIn";

    void SetClient(OAuthClient client);
    OAuthClient Client() const;
    void SetAccessTokenLifetime(std::chrono::seconds lifetime);
    void SetSignedInUser(std::int32_t userId);

    TokenPair Mint();
    std::optional<std::int32_t> UserOfAccessToken(std::string_view token) const;
    bool IsRefreshTokenValid(std::string_view token) const;
    void RevokeTokens();
    // See CloudServer::DeclineAuthorizations.
    void DeclineAuthorizations(std::string error, std::string description);

    CloudResponse Discovery(const std::string& baseUrl) const;
    CloudResponse Authorize(const LoggedRequest& request);
    CloudResponse Token(const LoggedRequest& request, const std::string& baseUrl);
    CloudResponse EndSession(const LoggedRequest& request);
    CloudResponse LoggedIn(const LoggedRequest& request) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Code {
        std::string redirectUri;
        std::string challenge;
        std::string scope;
        std::int32_t userId = 0;
        Clock::time_point expires;
    };
    struct Access {
        std::int32_t userId = 0;
        Clock::time_point expires;
    };
    struct Refresh {
        std::string scope;
        std::int32_t userId = 0;
    };

    // The caller holds mutex_.
    CloudResponse IssueTokens(std::int32_t userId, const std::string& scope,
                              const std::string& baseUrl);

    mutable std::mutex mutex_;
    OAuthClient client_;
    std::chrono::seconds lifetime_{3600};
    std::int32_t signedInUser_ = 1;
    std::string declineError_;
    std::string declineDescription_;
    std::map<std::string, Code, std::less<>> codes_;
    std::map<std::string, Access, std::less<>> access_;
    std::map<std::string, Refresh, std::less<>> refresh_;
};

}  // namespace vessik::cloud
