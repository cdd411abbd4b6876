#pragma once

#include <memory>
#include <mutex>

#include "GSRoot/UniString.hpp"

namespace mirlec::services::authentication {

// The token holder the service operations ask for the current access token.
// LOGIN STEP: this is the minimal holder the REST client needs; the login completes it
// (refresh on expiry, refresh token, validity, logout).
class PellaroAuthenticator {
public:
    static std::shared_ptr<PellaroAuthenticator> GetInstance();

    // The held access token, or the empty text when nobody is logged in.
    GS::UniString GetAccessToken();

    // Test seam: makes `token` the held access token (empty: none held).
    void SetAccessTokenForTesting(const GS::UniString& token);

private:
    std::mutex mutex;
    GS::UniString accessToken;
};

}  // namespace mirlec::services::authentication
