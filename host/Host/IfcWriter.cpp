#include "Host/detail/IfcWriter.hpp"

#include <cstdio>

#include "GSRoot/TimeFunctions.hpp"
#include "Host/detail/Model.hpp"

namespace vhost {

namespace {

// Decodes one UTF-8 sequence at text[i]; a malformed byte stands for U+FFFD.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The lead byte fixes the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
    // 11110xxx four. Its low bits start the code point.
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        // A stray continuation byte or an invalid lead byte consumes one byte.
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) {
        // A sequence cut short by the end of the text consumes the rest of it.
        i = text.size();
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // A bad continuation byte consumes only the lead byte, so the next call starts again
            // at the bad byte.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    // Values above the Unicode range decode to U+FFFD.
    return cp > 0x10FFFF ? 0xFFFD : cp;
}

const char* WindowKindName(API_WindowTypeID kind) {
    switch (kind) {
        case APIWind_3DModelID:
            return "3D";
        case APIWind_SectionID:
            return "Section";
        case APIWind_DetailID:
            return "Detail";
        case APIWind_LayoutID:
            return "Layout";
        default:
            // Any other window kind, the floor plan included, is named as a floor plan.
            return "Floor Plan";
    }
}

}  // namespace

std::string StepString(const std::string& utf8) {
    std::string out = "'";
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, i);
        // Quotes are doubled and backslashes doubled, as STEP strings require; printable ASCII
        // passes through.
        if (cp == '\'') {
            out += "''";
        } else if (cp == '\\') {
            out += "\\\\";
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else {
            char hex[24];
            if (cp <= 0xFFFF) {
                std::snprintf(hex, sizeof hex, "\\X2\\%04X\\X0\\", static_cast<unsigned>(cp));
            } else {
                std::snprintf(hex, sizeof hex, "\\X4\\%08X\\X0\\", static_cast<unsigned>(cp));
            }
            out += hex;
        }
    }
    return out + "'";
}

std::string WriteIfcText(const Model& model, const IfcFileInfo& info) {
    GS::UniString viewName = info.viewName;
    // An empty view name falls back to the front window's kind, so the header and the project
    // always name a view.
    if (viewName.IsEmpty()) viewName = WindowKindName(model.GetFrontWindow().kind);
    const std::string time = TIGetISO8601TimeString(info.time, false).ToUtf8();

    std::string text = "ISO-10303-21;\nHEADER;\n";
    text += "FILE_DESCRIPTION((" +
            StepString("ViewDefinition [" + info.translatorName.ToUtf8() + "]") + "," +
            StepString("View [" + viewName.ToUtf8() + "]") + "," +
            StepString("ElementSet [" + std::to_string(info.elementsSet) + "]") + "),'2;1');\n";
    text += "FILE_NAME(" + StepString(info.fileName) + "," + StepString(time) +
            ",(''),(''),'Vessik stand-in host','Vessik stand-in host','');\n";
    text += "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n";
    // Entity numbers start at 1 for the project and rise by one per element, in the order
    // Elements() yields them.
    int line = 1;
    text += "#" + std::to_string(line++) + "=IFCPROJECT(" +
            StepString(Model::IfcGlobalIdOf(model.ProjectGuid()).ToUtf8()) + ",$," +
            StepString(viewName.ToUtf8()) + ",$,$,$,$,$,$);\n";
    for (const auto& [guid, element] : model.Elements()) {
        // Attributes in order: the IFC GlobalId, no owner history, a name built from the type
        // number, then the element's GUID text as the tag. $ marks an unset attribute.
        text += "#" + std::to_string(line++) + "=IFCBUILDINGELEMENTPROXY(" +
                StepString(element.ifcGlobalId.ToUtf8()) + ",$," +
                StepString("Element type " + std::to_string(element.type.typeID)) + ",$,$,$,$," +
                StepString(guid.ToUniString().ToUtf8()) + ",$);\n";
    }
    text += "ENDSEC;\nEND-ISO-10303-21;\n";
    return text;
}

}  // namespace vhost
