/*
 * Declares the discovery document's provider metadata as a JSON record and the function that
 * parses it from text. Each property carries the JSON member name it is read from. Text, Texts and
 * Flag stand for the string, string-array and boolean property kinds. The login reads only two of
 * the endpoints. Configure raises an exception when either is missing.
 */
#pragma once

#include "Json/Record.hpp"

namespace mirlec::authentication::models::requests {

// The OpenID Connect provider metadata of the discovery document. The login uses the
// authorization and token endpoints only; the rest is held as read.
class wellKnow : public Mirlec::Json::BaseObject {
public:
    using Text = Mirlec::Json::Property<GS::UniString>;
    using Texts = Mirlec::Json::ArrayProperty<GS::UniString>;
    using Flag = Mirlec::Json::Property<bool>;

    Text issuer{"issuer"};
    // With authorization_endpoint, the only member the login reads; Configure raises -7003 when it
    // lacks either of them.
    Text token_endpoint{"token_endpoint"};
    Text authorization_endpoint{"authorization_endpoint"};
    Text introspection_endpoint{"introspection_endpoint"};
    Text userinfo_endpoint{"userinfo_endpoint"};
    // Logout does not read this member: it calls a fixed "/connect/endsession" path on the
    // deployment's identity host.
    Text end_session_endpoint{"end_session_endpoint"};
    Text jwks_uri{"jwks_uri"};
    Text check_session_iframe{"check_session_iframe"};
    Text registration_endpoint{"registration_endpoint"};
    Texts grant_types_supported{"grant_types_supported"};
    Texts response_types_supported{"response_types_supported"};
    Texts subject_types_supported{"subject_types_supported"};
    Texts id_token_signing_alg_values_supported{"id_token_signing_alg_values_supported"};
    Texts id_token_encryption_enc_values_supported{"id_token_encryption_enc_values_supported"};
    Texts userinfo_signing_alg_values_supported{"userinfo_signing_alg_values_supported"};
    Texts request_object_signing_alg_values_supported{
        "request_object_signing_alg_values_supported"};
    Texts response_modes_supported{"response_modes_supported"};
    Texts token_endpoint_auth_methods_supported{"token_endpoint_auth_methods_supported"};
    Texts token_endpoint_auth_signing_alg_values_supported{
        "token_endpoint_auth_signing_alg_values_supported"};
    Texts claims_supported{"claims_supported"};
    Texts claim_types_supported{"claim_types_supported"};
    Texts scopes_supported{"scopes_supported"};
    // Held as read; the login sends S256 challenges without checking this list.
    Texts code_challenge_methods_supported{"code_challenge_methods_supported"};
    Flag claims_parameter_supported{"claims_parameter_supported"};
    Flag request_parameter_supported{"request_parameter_supported"};
    Flag request_uri_parameter_supported{"request_uri_parameter_supported"};
    Flag tls_client_certificate_bound_access_tokens{"tls_client_certificate_bound_access_tokens"};

    // Names all 27 properties above, in the order they are declared.
    MIRLEC_JSON_MEMBERS(issuer, token_endpoint, authorization_endpoint, introspection_endpoint,
                        userinfo_endpoint, end_session_endpoint, jwks_uri, check_session_iframe,
                        registration_endpoint, grant_types_supported, response_types_supported,
                        subject_types_supported, id_token_signing_alg_values_supported,
                        id_token_encryption_enc_values_supported,
                        userinfo_signing_alg_values_supported,
                        request_object_signing_alg_values_supported, response_modes_supported,
                        token_endpoint_auth_methods_supported,
                        token_endpoint_auth_signing_alg_values_supported, claims_supported,
                        claim_types_supported, scopes_supported, code_challenge_methods_supported,
                        claims_parameter_supported, request_parameter_supported,
                        request_uri_parameter_supported, tls_client_certificate_bound_access_tokens)
};

}  // namespace mirlec::authentication::models::requests

// The metadata of a discovery document's JSON text; text that does not parse, or is not an
// object, gives a record with nothing set.
mirlec::authentication::models::requests::wellKnow ParseWellKnow(const GS::UniString& text);
