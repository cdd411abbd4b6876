#pragma once

#include "Json/Record.hpp"

namespace mirlec::authentication {

// The OAuth client settings the login works with.
class oauthConfig : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> oAuthEndpoint{"oAuthEndpoint"};  // discovery address
    Mirlec::Json::Property<GS::UniString> clientId{"clientId"};
    // Sent only in the authorization-code exchange; never read from or written to JSON.
    Mirlec::Json::Property<GS::UniString> clientSecret{"clientSecret"};
    // Port of the loopback redirect address and of the loopback server.
    Mirlec::Json::Property<UInt32> loopbackPort{"loopbackPort"};
    Mirlec::Json::ArrayProperty<GS::UniString> scopes{"scopes"};
    Mirlec::Json::Property<GS::UniString> hint{"hint"};  // copied, never consulted

    void Read(const rapidjson::Value& object) override;
    void Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
               bool writeUnset) const override;
};

}  // namespace mirlec::authentication

// The settings of the cloud service's identity provider, from the deployment settings: the
// discovery address of the identity host, the registered client id and secret (the secret is
// left unset when the deployment gives none), the loopback port and the four scopes.
mirlec::authentication::oauthConfig MakePellaroOAuthConfig();
