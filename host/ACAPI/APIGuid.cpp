#include "ACAPI/APIGuid.hpp"

#include <cstring>
#include <type_traits>

API_Guid GSGuid2APIGuid(const GS::Guid& guid) {
    API_Guid result{};
    std::memcpy(result.bytes, guid.GetBytes().data(), sizeof result.bytes);
    return result;
}

GS::Guid APIGuid2GSGuid(const API_Guid& guid) {
    // GS::Guid is its 16 bytes and nothing else, so they are copied in as they are.
    static_assert(std::is_trivially_copyable_v<GS::Guid> && sizeof(GS::Guid) == sizeof guid.bytes);
    GS::Guid result;
    std::memcpy(static_cast<void*>(&result), guid.bytes, sizeof guid.bytes);
    return result;
}

API_Guid APIGuidFromString(const char* text) {
    return GSGuid2APIGuid(GS::Guid(GS::UniString(text == nullptr ? "" : text)));
}

GS::UniString APIGuidToString(const API_Guid& guid) {
    return APIGuid2GSGuid(guid).ToUniString();
}
