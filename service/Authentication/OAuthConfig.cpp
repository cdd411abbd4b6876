/*
 * Reads and writes the OAuth client settings as JSON, carrying the endpoint, client id, loopback
 * port, scopes and hint but never the client secret. It also builds the cloud service's settings
 * from the current deployment settings, the only place the secret is set.
 */
#include "Authentication/OAuthConfig.hpp"

#include "Configuration/DeploymentSettings.hpp"

namespace mirlec::authentication {

void oauthConfig::Read(const rapidjson::Value& object) {
    // The client secret comes from the deployment only, never from JSON.
    Mirlec::Json::ReadMembers(object, oAuthEndpoint, clientId, loopbackPort, scopes, hint);
}

void oauthConfig::Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
                        bool writeUnset) const {
    // The client secret is never written out.
    Mirlec::Json::WriteMembers(object, allocator, writeUnset, oAuthEndpoint, clientId, loopbackPort,
                               scopes, hint);
}

}  // namespace mirlec::authentication

mirlec::authentication::oauthConfig MakePellaroOAuthConfig() {
    const auto deployment = mirlec::services::configuration::DeploymentSettings::Current();
    mirlec::authentication::oauthConfig config;
    // The discovery address is always HTTPS on the deployment's identity host, at the standard
    // OpenID Connect discovery path.
    config.oAuthEndpoint.Set("https://" + deployment.identityHost +
                             "/.well-known/openid-configuration");
    config.clientId.Set(deployment.clientId);
    config.loopbackPort.Set(static_cast<UInt32>(deployment.loopbackPort));
    // An empty deployment secret leaves the property unset rather than set to the empty text.
    if (!deployment.clientSecret.IsEmpty()) config.clientSecret.Set(deployment.clientSecret);
    // The four scopes are pushed in this order, each converted from its UTF-8 literal.
    for (const char* scope : {"Pellaro_Api", "offline_access", "openid", "FileManagement_Api"})
        config.scopes.Push(GS::UniString(scope, CC_UTF8));
    return config;
}
