/*
 * Declares the token endpoint's JSON answer as a record whose properties carry the JSON member
 * names.
 */
#pragma once

#include "Json/Record.hpp"

namespace mirlec::authentication::models::requests {

// The token endpoint's answer.
class tokenResponse : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> access_token{"access_token"};
    Mirlec::Json::Property<GS::UniString> refresh_token{"refresh_token"};
    Mirlec::Json::Property<GS::UniString> token_type{"token_type"};
    Mirlec::Json::Property<GS::UniString> session_state{"session_state"};
    Mirlec::Json::Property<GS::UniString> scope{"scope"};
    Mirlec::Json::Property<Int32> expires_in{"expires_in"};  // seconds
    Mirlec::Json::Property<Int32> refresh_expires_in{"refresh_expires_in"};
    // Its JSON name has hyphens, so it differs from the property's name.
    Mirlec::Json::Property<Int32> not_before_policy{"not-before-policy"};

    MIRLEC_JSON_MEMBERS(access_token, refresh_token, token_type, session_state, scope, expires_in,
                        refresh_expires_in, not_before_policy)
};

}  // namespace mirlec::authentication::models::requests
