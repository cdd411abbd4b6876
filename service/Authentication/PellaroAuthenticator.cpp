#include "Authentication/PellaroAuthenticator.hpp"

namespace mirlec::services::authentication {

std::shared_ptr<PellaroAuthenticator> PellaroAuthenticator::GetInstance() {
    static const std::shared_ptr<PellaroAuthenticator> instance =
        std::make_shared<PellaroAuthenticator>();
    return instance;
}

GS::UniString PellaroAuthenticator::GetAccessToken() {
    std::lock_guard lock(mutex);
    return accessToken;
}

void PellaroAuthenticator::SetAccessTokenForTesting(const GS::UniString& token) {
    std::lock_guard lock(mutex);
    accessToken = token;
}

}  // namespace mirlec::services::authentication
