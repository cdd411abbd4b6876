#pragma once

#include "GSRoot/UniString.hpp"
#include "Json/Property.hpp"

// The token held after a login or a refresh. Never read from or written to JSON.
class AuthToken {
public:
    // The access token sent as bearer token with every service request.
    Mirlec::Json::Property<GS::UniString> bearerToken{"bearerToken"};
    Mirlec::Json::Property<GS::UniString> refreshToken{"refreshToken"};
    // Host clock time (TIGetTime, seconds) from which the access token is no longer used.
    Mirlec::Json::Property<Int32> validity{"validity"};
};
