/*
 * Holds text as UTF-8 and converts only at the edges: the constructors and operator+=(const char*)
 * take Windows-1252 through vhost::Utf8FromWindows1252 unless CC_UTF8 is given, and ToCStr
 * converts back on request. Positions and lengths arrive as code-point counts. ByteOffset turns
 * them into byte offsets before any std::string call, and CodePointIndex turns byte results back.
 * Searching, prefix and suffix tests, Split, ReplaceAll, Trim and case mapping all work on the
 * UTF-8 bytes directly.
 */
#include "GSRoot/UniString.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/detail/CaseFolding.hpp"
#include "GSRoot/detail/Windows1252.hpp"

namespace GS {

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx; every other byte starts a code point.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Byte offset of the code point with the given index, or the text size when past the end.
std::size_t ByteOffset(std::string_view text, UIndex index) {
    std::size_t pos = 0;
    // Each step passes one lead byte and then its continuation bytes: for "éa" (C3 A9 61), index 1
    // gives 2, and index 5 stops at 3, the size.
    for (UIndex i = 0; i < index && pos < text.size(); ++i) {
        ++pos;
        while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    return pos;
}

// Counts the code points that start before byteOffset, so a byte position found by
// std::string::find maps back to a code-point position; offset 2 in "éa" gives 1.
UIndex CodePointIndex(const std::string& text, std::size_t byteOffset) {
    UIndex index = 0;
    for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++index;
    }
    return index;
}

// Maps each byte on its own through std::tolower of the current C locale.
std::string Lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

UniString::UniString(const char* text, GSCharCode charCode)
    : UniString(std::string_view(text != nullptr ? text : ""), charCode) {}

UniString::UniString(const char* text, USize byteCount, GSCharCode charCode)
    : UniString(text != nullptr ? std::string_view(text, byteCount) : std::string_view(),
                charCode) {}

UniString::UniString(const std::string& text, GSCharCode charCode)
    : UniString(std::string_view(text), charCode) {}

UniString::UniString(std::string&& text, GSCharCode charCode)
    : text_(charCode == CC_UTF8 ? std::move(text) : vhost::Utf8FromWindows1252(text)) {}

UniString::UniString(std::string_view text, GSCharCode charCode)
    : text_(charCode == CC_UTF8 ? std::string(text) : vhost::Utf8FromWindows1252(text)) {}

UniString UniString::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    UniString result = VPrintf(format, args);
    va_end(args);
    return result;
}

UniString UniString::VPrintf(const char* format, va_list args) {
    if (format == nullptr) return {};
    va_list copy;
    // The first vsnprintf pass consumes its va_list, so it gets a copy and the second pass still
    // reads args from the start.
    va_copy(copy, args);
    // With a null buffer and size 0, vsnprintf only measures: the result is the output's length
    // without the NUL.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Both a format error (negative) and an empty output give an empty string.
    if (needed <= 0) return {};
    // One byte more for the NUL that vsnprintf writes; the string is built from `needed` bytes, so
    // that NUL is left out.
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return UniString(std::string(buffer.data(), static_cast<std::size_t>(needed)), CC_UTF8);
}

USize UniString::GetLength() const {
    // Counting code points over the whole byte size gives the length: "éa" is 3 bytes and length
    // 2.
    return CodePointIndex(text_, text_.size());
}

UniString::CStr UniString::ToCStr(UIndex from, USize range, GSCharCode charCode, Int32) const {
    const std::size_t begin = ByteOffset(text_, from);
    // The range is measured from begin, so a range past the end stops at the text's size: "héllo"
    // from 1 with range 10 gives bytes 1 to 6, "éllo".
    const std::size_t end = begin + ByteOffset(std::string_view(text_).substr(begin), range);
    const std::string_view part = std::string_view(text_).substr(begin, end - begin);
    // Other codes get an owning copy, in which Windows1252FromUtf8 turns characters the code page
    // lacks into '?'; the unnamed Int32 is not read.
    if (charCode != CC_UTF8) return CStr(vhost::Windows1252FromUtf8(part));
    // The whole text in UTF-8 is the text as it is held: no copy.
    if (part.size() == text_.size()) return CStr(text_.c_str());
    // A part of the text needs its own NUL-terminated copy, which the CStr keeps alive.
    return CStr(std::string(part));
}

bool UniString::IsEqual(const UniString& other, CaseSensitivity cs) const {
    return Compare(other, cs) == 1;
}

int UniString::Compare(const UniString& other, CaseSensitivity cs) const {
    const int order = cs == CaseSensitive
                          ? text_.compare(other.text_)
                          : vhost::FoldedUtf8(text_).compare(vhost::FoldedUtf8(other.text_));
    // Maps std::string's sign to this host's answers: negative to 0, zero to 1, positive to 2,
    // which IsEqual tests for. UTF-8 byte order equals code-point order, so the case-sensitive
    // branch orders by code point.
    return order < 0 ? 0 : order == 0 ? 1 : 2;
}

UniString& UniString::operator+=(const UniString& other) {
    text_ += other.text_;
    return *this;
}

UniString& UniString::operator+=(const char* other) {
    // Plain char text is taken as Windows-1252, as the default-code constructors take it; a null
    // adds nothing.
    if (other != nullptr) text_ += vhost::Utf8FromWindows1252(other);
    return *this;
}

UniString operator+(const UniString& a, const UniString& b) {
    UniString r = a;
    r += b;
    return r;
}

UniString operator+(const UniString& a, const char* b) {
    UniString r = a;
    r += b;
    return r;
}

UniString operator+(const char* a, const UniString& b) {
    UniString r(a);
    r += b;
    return r;
}

UIndex UniString::FindFirst(const UniString& what, UIndex from) const {
    // `from` counts code points; a start past the end becomes the text's byte size.
    const std::size_t pos = text_.find(what.text_, ByteOffset(text_, from));
    return pos == std::string::npos ? MaxUIndex : CodePointIndex(text_, pos);
}

UIndex UniString::FindLast(const UniString& what) const {
    const std::size_t pos = text_.rfind(what.text_);
    return pos == std::string::npos ? MaxUIndex : CodePointIndex(text_, pos);
}

bool UniString::BeginsWith(const UniString& what) const {
    // compare clips the count to the text, so a `what` longer than the text compares unequal and
    // gives false; an empty `what` gives true.
    return text_.compare(0, what.text_.size(), what.text_) == 0;
}

bool UniString::EndsWith(const UniString& what) const {
    // The size test must come first: the start would wrap around for a longer `what`, and compare
    // throws std::out_of_range for a start past the end.
    return text_.size() >= what.text_.size() &&
           text_.compare(text_.size() - what.text_.size(), what.text_.size(), what.text_) == 0;
}

UniString UniString::GetSubstring(UIndex from, USize length) const {
    const std::size_t begin = ByteOffset(text_, from);
    // Clipped as in ToCStr: "héllo" from 1 with length 2 takes bytes 1 to 4, "él".
    const std::size_t end = begin + ByteOffset(std::string_view(text_).substr(begin), length);
    return UniString(text_.substr(begin, end - begin), CC_UTF8);
}

UniString UniString::GetSuffix(USize length) const {
    const USize total = GetLength();
    // A length at or beyond the text's returns the whole text; otherwise "héllo" with length 2
    // starts at code point 3 and gives "lo".
    return length >= total ? *this : GetSubstring(total - length, length);
}

USize UniString::Split(const UniString& separators, EmptyPartProcessing emptyParts,
                       Array<UniString>* parts) const {
    USize count = 0;
    std::size_t start = 0;
    // Closes the part from start to end; under SkipEmptyParts an empty part is neither stored nor
    // counted, and a null `parts` only counts.
    auto emit = [&](std::size_t end) {
        if (end == start && emptyParts == SkipEmptyParts) return;
        if (parts != nullptr) parts->Push(UniString(text_.substr(start, end - start), CC_UTF8));
        ++count;
    };
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // Each byte is looked up among the separators' bytes: "a,,b" split at "," gives "a", ""
        // and "b" (3) with KeepEmptyParts, and 2 parts with SkipEmptyParts.
        if (separators.text_.find(text_[i]) != std::string::npos) {
            emit(i);
            start = i + 1;
        }
    }
    // The last part runs to the end, so an empty text yields one empty part, or none when
    // skipping.
    emit(text_.size());
    return count;
}

UniString& UniString::ReplaceAll(const UniString& from, const UniString& to) {
    // An empty pattern would match at every position without advancing, so nothing is replaced.
    if (from.text_.empty()) return *this;
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text_.find(from.text_, pos)) != std::string::npos;
         pos = hit + from.text_.size()) {
        out.append(text_, pos, hit - pos);
        out += to.text_;
    }
    out.append(text_, pos, std::string::npos);
    text_ = std::move(out);
    return *this;
}

UniString& UniString::Trim() {
    // Blanks are the bytes std::isspace accepts; an all-blank text becomes empty, since the back
    // loop stops at b.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t b = 0;
    std::size_t e = text_.size();
    while (b < e && blank(static_cast<unsigned char>(text_[b]))) ++b;
    while (e > b && blank(static_cast<unsigned char>(text_[e - 1]))) --e;
    text_ = text_.substr(b, e - b);
    return *this;
}

UniString UniString::ToLowerCase() const {
    return UniString(Lowered(text_), CC_UTF8);
}

UniString UniString::ToUpperCase() const {
    // Like Lowered, maps each byte on its own, here through std::toupper.
    std::string out = text_;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return UniString(std::move(out), CC_UTF8);
}

}  // namespace GS
