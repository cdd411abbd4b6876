#include "Authentication/PellaroAuthenticator.hpp"

#include <limits>

#include "Authentication/Authenticator.hpp"
#include "Configuration/ConfigService.hpp"
#include "Configuration/DeploymentSettings.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Https/HttpsRequest.hpp"
#include "Shared/Singleton.hpp"

namespace mirlec::services::authentication {

using mirlec::authentication::Authenticator;

std::shared_ptr<PellaroAuthenticator> PellaroAuthenticator::GetInstance() {
    return shared::Singleton<PellaroAuthenticator>::Get();
}

GS::UniString PellaroAuthenticator::GetAccessToken() {
    const std::optional<AuthToken> token = Authenticator::GetInstance()->GetToken();
    return token ? token->bearerToken.ValueOr({}) : GS::UniString();
}

GS::UniString PellaroAuthenticator::GetRefreshToken() {
    const std::optional<AuthToken> token = Authenticator::GetInstance()->GetToken();
    return token ? token->refreshToken.ValueOr({}) : GS::UniString();
}

std::optional<Int32> PellaroAuthenticator::GetValidity() {
    const std::optional<AuthToken> token = Authenticator::GetInstance()->GetToken();
    return token ? token->validity.AsOptional() : std::nullopt;
}

bool PellaroAuthenticator::Logout() {
    // The local token goes whatever the provider answers (or whether it can be reached).
    Authenticator::GetInstance()->DropToken();

    std::string host;
    if (ConfigService::GetInstance()->GetConfiguration())
        host = configuration::DeploymentSettings::Current().identityHost.ToUtf8();
    // An access token is no identity token and would end up in the provider's logs: no hint.
    const HttpsRequest request(host, "/connect/endsession", "443", 11);
    return request.Get().status == 200;
}

void PellaroAuthenticator::SetAccessTokenForTesting(const GS::UniString& accessToken) {
    std::optional<AuthToken> token;
    if (!accessToken.IsEmpty()) {
        token.emplace();
        token->bearerToken.Set(accessToken);
        // The furthest validity the 32-bit clock can tell from the past.
        token->validity.Set(static_cast<Int32>(static_cast<UInt32>(TIGetTime()) +
                                               UInt32{std::numeric_limits<Int32>::max()}));
    }
    Authenticator::GetInstance()->SetTokenForTesting(std::move(token));
}

}  // namespace mirlec::services::authentication
