/*
 * Joins a navigator item's ID text and its Unicode name into one display name.
 */
#include "Navigator/NavigatorItemName.hpp"

#include <cstring>

GS::UniString GetNavigatorItemName(const API_NavigatorItem& item) {
    GS::UniString name;
    // The ID text is NUL-terminated within its buffer.
    const std::size_t length = strnlen(item.uiId, sizeof item.uiId);
    if (length > 0) {
        // The ID bytes are read with the default code page, not as UTF-8.
        name = GS::UniString(item.uiId, static_cast<USize>(length), CC_Default);
        name.Append(" ");
    }
    name.Append(item.uName);
    return name;
}
