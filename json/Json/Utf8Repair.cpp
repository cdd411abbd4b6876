/*
 * Validates and repairs UTF-8 for text taken out of JSON. SequenceAt is the one decoder shared by
 * IsValidUtf8 and RepairUtf8: it gives the length of a well-formed sequence, or of the maximal
 * ill-formed part, so the two functions agree on what is bad. RepairSurrogateEscapes works on
 * escaped JSON text instead and rewrites only hex digits in place, so the size never changes.
 */
#include "Json/Utf8Repair.hpp"

#include <cstdint>
#include <cstring>

namespace Mirlec::Json::detail {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";

bool InRange(unsigned char c, unsigned char low, unsigned char high) noexcept {
    return c >= low && c <= high;
}

// Length of the well-formed sequence at `at`, or 0 with `bad` set to the length of the maximal
// ill-formed part to replace (at least 1).
std::size_t SequenceAt(std::string_view text, std::size_t at, std::size_t& bad) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        bad = 1;  // a continuation byte without a lead, C0, C1 or F5 to FF
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() ||
            !InRange(byte(at + i), i == 1 ? low : 0x80, i == 1 ? high : 0xBF)) {
            // bad counts the lead and the continuation bytes accepted so far: for E2 82 41, i is
            // 2, so E2 82 become one U+FFFD and 41 is read next; a tail cut off by the end is one
            // part too.
            bad = i;
            return 0;
        }
    }
    return length;
}

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of the "\uXXXX" escape at `at` (the backslash), or -1.
int EscapedUnit(const char* text, std::size_t size, std::size_t at) noexcept {
    if (at + 6 > size || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsHigh(int unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(int unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) noexcept {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Thirty-two, else eight ASCII bytes at a time: nearly all text is ASCII.
        if (at + 32 <= bytes.size()) {
            std::uint64_t words[4];
            std::memcpy(words, bytes.data() + at, sizeof words);
            // Each non-ASCII byte has its top bit set, so a zero result under this mask means all
            // 32 bytes are ASCII; memcpy sidesteps alignment.
            if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080u) == 0) {
                at += 32;
                continue;
            }
        }
        std::uint64_t word = 0;
        if (at + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                at += sizeof word;
                continue;
            }
        }
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t length = SequenceAt(bytes, at, bad);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string RepairUtf8(std::string_view bytes) {
    std::string out;
    // A one-byte ill-formed part grows into three bytes, so the output can exceed the input; the
    // slack only spares early reallocations.
    out.reserve(bytes.size() + 8);
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = SequenceAt(bytes, at, bad);
        if (length != 0) {
            out.append(bytes.data() + at, length);
            at += length;
        } else {
            out.append(Replacement, 3);
            // bad is at least 1, so the loop always moves forward.
            at += bad;
        }
    }
    return out;
}

void RepairSurrogateEscapes(char* text, std::size_t size) noexcept {
    const char* const end = text + size;
    for (char* p = static_cast<char*>(std::memchr(text, '\\', size)); p != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(p - text);
        const int unit = EscapedUnit(text, size, at);
        std::size_t next = at + 2;  // past the backslash and the escaped character
        if (IsHigh(unit)) {
            if (IsLow(EscapedUnit(text, size, at + 6))) {
                next = at + 12;  // a whole pair
            } else {
                // Only the four hex digits change, so the text keeps its size.
                std::memcpy(p + 2, "FFFD", 4);
                next = at + 6;
            }
        } else if (IsLow(unit)) {
            std::memcpy(p + 2, "FFFD", 4);
            next = at + 6;
        }
        if (next >= size) break;
        p = static_cast<char*>(
            std::memchr(text + next, '\\', static_cast<std::size_t>(end - (text + next))));
    }
}

}  // namespace Mirlec::Json::detail
