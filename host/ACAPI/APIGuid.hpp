#pragma once

#include <cstring>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"

// The C API's identifier: 16 bytes, compared as bytes. Plain data, so it can live in host memory
// blocks and be zeroed.
struct API_Guid {
    // Assumed: element, view and navigator-item identifiers.
    UInt8 bytes[16];

    // Assumed: element, view and navigator-item identifiers.
    bool operator==(const API_Guid& other) const {
        return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
    bool operator!=(const API_Guid& other) const { return !(*this == other); }
};

// Assumed: guid text in records and command answers.
API_Guid GSGuid2APIGuid(const GS::Guid& guid);
GS::Guid APIGuid2GSGuid(const API_Guid& guid);
// The text form is that of GS::Guid::ToUniString; a text that does not parse gives the null id.
API_Guid APIGuidFromString(const char* text);
GS::UniString APIGuidToString(const API_Guid& guid);
inline bool IsNullAPIGuid(const API_Guid& guid) {
    return APIGuid2GSGuid(guid).IsNull();
}
