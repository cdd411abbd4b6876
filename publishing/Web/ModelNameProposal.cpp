#include "Web/ModelNameProposal.hpp"

#include <string>
#include <vector>

namespace mirlec::publishing {

namespace {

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
        const std::vector<std::string> slashParts = Split(locationText.ToUtf8(), '/', true);
        const std::string last = slashParts.empty() ? std::string() : slashParts.back();
        const std::vector<std::string> backslashParts = Split(last, '\\', false);
        const std::vector<std::string> dotParts = Split(backslashParts.back(), '.', false);
        for (std::size_t i = 0; i + 1 < dotParts.size(); ++i) name += dotParts[i];
    }
    return GS::UniString(name + ".ifc", CC_UTF8);
}

}  // namespace mirlec::publishing
