#pragma once

#include <string>

namespace vessik::cloud {

// The OAuth client the identity provider knows. Tests set it to the add-on's settings.
struct OAuthClient {
    std::string clientId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    // Required in the authorization-code exchange when not empty; a refresh is accepted
    // without it (but a wrong one is refused).
    std::string clientSecret = "StandInCloudSecret0123456789abcd";
    std::string redirectUri = "http://127.0.0.1:6465";
};

struct TokenPair {
    std::string accessToken;
    std::string refreshToken;
};

}  // namespace vessik::cloud
