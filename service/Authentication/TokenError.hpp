#pragma once

#include "Json/Record.hpp"

namespace mirlec::authentication::models::requests {

// The token endpoint's answer when it refuses a request: an error code such as
// "invalid_client" or "invalid_grant" and, optionally, a text for people.
class tokenError : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> error{"error"};
    Mirlec::Json::Property<GS::UniString> error_description{"error_description"};

    MIRLEC_JSON_MEMBERS(error, error_description)
};

}  // namespace mirlec::authentication::models::requests
