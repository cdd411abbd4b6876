/*
 * Turns a project location text into a proposed IFC model name. Trailing slashes are dropped, the
 * last path part is split at its dots, every part but the last is joined, and ".ifc" is appended.
 */
#include "Web/ModelNameProposal.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "Shared/LastPathPart.hpp"

namespace mirlec::publishing {

namespace {

// Splits at each separator. With skipEmpty false, "a..b" gives "a", "", "b", and an empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator, bool skipEmpty) {
    std::vector<std::string> parts;
    std::string part;
    for (const char ch : text) {
        if (ch != separator) {
            part.push_back(ch);
            continue;
        }
        if (!skipEmpty || !part.empty()) parts.push_back(part);
        part.clear();
    }
    if (!skipEmpty || !part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

GS::UniString ProposeModelName(const GS::UniString& locationText) {
    std::string name;
    if (!locationText.IsEmpty()) {
        // Empty parts between "/" do not count: a location ending with "/" names its last folder.
        std::string_view location = locationText.ToUtf8();
        while (!location.empty() && location.back() == '/') location.remove_suffix(1);
        const std::vector<std::string> dotParts =
            Split(std::string(mirlec::shared::LastPathPart(location)), '.', false);
        // All parts but the last are joined with no dots, so "Tower.east.pln" gives "Towereast". A
        // name with no dot gives a single part, which leaves the name empty and the result ".ifc".
        for (std::size_t i = 0; i + 1 < dotParts.size(); ++i) name += dotParts[i];
    }
    return GS::UniString(name + ".ifc", CC_UTF8);
}

}  // namespace mirlec::publishing
