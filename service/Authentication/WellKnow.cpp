/*
 * Parses a discovery document's JSON text into the provider metadata record.
 */
#include "Authentication/WellKnow.hpp"

#include "Json/Serialization.hpp"

mirlec::authentication::models::requests::wellKnow ParseWellKnow(const GS::UniString& text) {
    return Mirlec::Json::Deserialize<mirlec::authentication::models::requests::wellKnow>(text);
}
