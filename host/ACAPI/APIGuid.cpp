#include "ACAPI/APIGuid.hpp"

API_Guid GSGuid2APIGuid(const GS::Guid& guid) {
    API_Guid result{};
    std::memcpy(result.bytes, guid.GetBytes().data(), sizeof result.bytes);
    return result;
}

GS::Guid APIGuid2GSGuid(const API_Guid& guid) {
    // Rebuilt from its text form: GS::Guid has no byte constructor, and the text is canonical.
    static const char hex[] = "0123456789ABCDEF";
    char text[37];
    int p = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[p++] = '-';
        text[p++] = hex[guid.bytes[i] >> 4];
        text[p++] = hex[guid.bytes[i] & 0xF];
    }
    text[p] = '\0';
    return GS::Guid(text);
}

API_Guid APIGuidFromString(const char* text) {
    return GSGuid2APIGuid(GS::Guid(GS::UniString(text == nullptr ? "" : text)));
}

GS::UniString APIGuidToString(const API_Guid& guid) {
    return APIGuid2GSGuid(guid).ToUniString();
}
