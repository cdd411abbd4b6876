#pragma once

// Answers as large as the service honestly sends for a big model: a viewpoint lists every hidden
// element of the listed types with its identifiers (about 125 bytes of JSON each), and the issue
// list carries each issue's viewpoints. Made as text, so that making them costs little beside
// reading them.

#include <cstddef>
#include <cstdio>
#include <string>

namespace vessik::largeanswers {

// The identifiers of the hidden element `index`.
inline std::string ElementGuid(std::size_t index) {
    char text[32];
    std::snprintf(text, sizeof text, "3cUkl32yn9qRSPv%07zu", index % 10'000'000);
    return text;
}

inline std::string ElementToolId(std::size_t index) {
    char text[48];
    std::snprintf(text, sizeof text, "8A6F1C2D-0000-4000-8000-%012zu", index);
    return text;
}

// A viewpoint of issue `issueId` hiding `elements` elements, as the service answers it.
inline std::string ViewpointText(int id, int issueId, std::size_t elements) {
    std::string text =
        R"({"Id":)" + std::to_string(id) + R"(,"IssueId":)" + std::to_string(issueId) +
        R"(,"ViewType":"ThreeD","Source":"Addin","ViewName":"Everything hidden",)"
        R"("ViewStateSummary":{"HasHiddenElements":true,"HasSelectedElements":false},)"
        R"("ViewState":{"HiddenElements":[)";
    text.reserve(text.size() + elements * 128 + 64);
    for (std::size_t i = 0; i < elements; ++i) {
        if (i != 0) text += ',';
        text += R"({"IfcGuid":")";
        text += ElementGuid(i);
        text += R"(","OriginatingSystem":"Archicad","AuthoringToolId":")";
        text += ElementToolId(i);
        text += "\"}";
    }
    text += R"(],"SelectedElements":[],"ClippingPlanes":[]}})";
    return text;
}

// A page holding one issue with the given viewpoints' texts.
inline std::string IssuePageText(int issueId, const std::string& firstViewpoint,
                                 const std::string& secondViewpoint) {
    std::string text = R"([{"Id":)" + std::to_string(issueId) +
                       R"(,"Title":"Everything hidden","Number":1,"Viewpoints":[)";
    text.reserve(text.size() + firstViewpoint.size() + secondViewpoint.size() + 8);
    text += firstViewpoint;
    text += ',';
    text += secondViewpoint;
    text += "]}]";
    return text;
}

}  // namespace vessik::largeanswers
