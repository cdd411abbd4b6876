/*
 * Maps media types to temporary-file extensions and back through one five-entry table, so both
 * directions use the same pairs.
 */
#include "ImageEditor/ImageFileType.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace mirlec::services::imageeditor {

namespace {

struct Known {
    const char* type;
    const char* extension;
};
constexpr Known known[] = {
    {"image/png", "png"}, {"image/jpeg", "jpg"},  {"image/gif", "gif"},
    {"image/bmp", "bmp"}, {"image/tiff", "tiff"},
};

}  // namespace

GS::UniString ImageExtension(const GS::UniString& mediaType) {
    std::string type = mediaType.ToUtf8();
    // Drops the parameters: "Image/PNG ; charset=x" becomes "Image/PNG ", which is trimmed and
    // lower-cased to "image/png" and gives "png".
    type = type.substr(0, type.find(';'));
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!type.empty() && blank(static_cast<unsigned char>(type.back()))) type.pop_back();
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), [&](char c) {
                   return !blank(static_cast<unsigned char>(c));
               }));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Known& k : known) {
        if (type == k.type) return GS::UniString(k.extension);
    }
    return GS::UniString("png");
}

GS::UniString MediaTypeOf(const GS::UniString& extension) {
    for (const Known& k : known) {
        if (extension == GS::UniString(k.extension)) return GS::UniString(k.type);
    }
    // The comparison is exact and case-sensitive: "JPG" or "jpeg" are not found and give the empty
    // string.
    return GS::UniString();
}

}  // namespace mirlec::services::imageeditor
