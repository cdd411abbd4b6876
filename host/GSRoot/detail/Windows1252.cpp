/*
 * Converts between Windows-1252 bytes and UTF-8. Bytes 0x80 to 0x9F go through the HighControls
 * table, and every other byte keeps its value as the code point, so decoding is a per-byte lookup.
 * Encoding parses UTF-8 one sequence at a time, and ByteFor searches the table in reverse.
 */
#include "GSRoot/detail/Windows1252.hpp"

#include <algorithm>
#include <array>

namespace vhost {

namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Its one caller passes bytes and table entries, all below 0x10000, so at most three bytes are
// written; 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The byte for a character, or '?' when the code page lacks it.
char ByteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // Other code points are searched in the table, and the entry's index is added to 0x80: 0x20AC,
    // entry 0, gives 0x80.
    const auto* found = std::find(HighControls.begin(), HighControls.end(), c);
    if (found == HighControls.end()) return '?';
    return static_cast<char>(0x80 + (found - HighControls.begin()));
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string Utf8FromWindows1252(std::string_view bytes) {
    // Text with no byte at or above 0x80 is the same in both codes and is copied as it is.
    if (std::none_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) != 0; })) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? HighControls[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string Windows1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 to
        // 0xFF leave length 0, which fails below.
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            c = lead & 0x07;
            least = 0x10000;
        }
        bool wellFormed = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            wellFormed = IsContinuation(next);
            c = (c << 6) | (next & 0x3F);
        }
        // `least` rejects overlong forms, such as E0 80 80 for U+0000; surrogates and values above
        // 0x10FFFF fail too. E2 82 AC gives 0x20AC and then byte 0x80.
        wellFormed = wellFormed && c >= least && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!wellFormed) {
            out += '?';
            ++i;
            continue;
        }
        out += ByteFor(c);
        i += length;
    }
    return out;
}

}  // namespace vhost
