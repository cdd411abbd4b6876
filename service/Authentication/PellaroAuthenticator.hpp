#pragma once

#include <memory>
#include <optional>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"

namespace mirlec::services::authentication {

// The token façade the rest of the add-on uses: the service operations take the current
// access token from it before every request; the pages read the token information and log out
// through it. It holds nothing itself: the login's Authenticator keeps the token.
class PellaroAuthenticator {
public:
    static std::shared_ptr<PellaroAuthenticator> GetInstance();

    // The held access token (refreshed first when it has expired), or the empty text when none
    // is held.
    GS::UniString GetAccessToken();
    // Likewise the refresh token.
    GS::UniString GetRefreshToken();
    // The host time from which the access token is no longer used, when a token is held.
    std::optional<Int32> GetValidity();

    // Drops the held token and ends the session at the identity provider. True when the
    // provider answered 200. No token goes into the end-session address, and no refresh is made
    // for it.
    bool Logout();

    // Test seam: holds `accessToken` as an unexpiring token (empty: none held).
    void SetAccessTokenForTesting(const GS::UniString& accessToken);
};

}  // namespace mirlec::services::authentication
