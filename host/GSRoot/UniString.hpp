#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "GSRoot/Definitions.hpp"

namespace GS {

template <typename T>
class Array;

// Assumed: text conversions and comparisons.
enum CaseSensitivity { CaseSensitive, CaseInsensitive };

// Assumed: text conversions and comparisons.
// Empty-part treatment of Split: 0 keeps empty parts, 1 drops them.
enum EmptyPartProcessing { KeepEmptyParts = 0, SkipEmptyParts = 1 };

// The host's Unicode text. This host keeps UTF-8 inside; lengths and positions count code points.
// 8-bit text comes in and goes out in a character code: CC_UTF8, or CC_Default, the host's
// default code (Windows-1252 here). Text given without a code is in the default code.
class UniString {
public:
    // Assumed: text conversions and comparisons.
    // Read-only view of the text as a NUL-terminated C text in the code asked for. In UTF-8 it
    // is valid while the string is unchanged; in another code it holds its own copy, valid while
    // the CStr lives.
    class CStr {
    public:
        explicit CStr(const char* text) : text_(text) {}
        explicit CStr(std::string converted)
            : owned_(std::make_shared<const std::string>(std::move(converted))),
              text_(owned_->c_str()) {}
        const char* Get() const { return text_; }
        operator const char*() const { return text_; }

    private:
        std::shared_ptr<const std::string> owned_;
        const char* text_;
    };

    UniString() = default;
    UniString(const char* text, GSCharCode charCode = CC_Default);

    // Assumed: text conversions and comparisons.
    UniString(const char* text, USize byteCount, GSCharCode charCode);
    UniString(const std::string& text, GSCharCode charCode = CC_Default);
    UniString(std::string&& text, GSCharCode charCode = CC_Default);
    explicit UniString(std::string_view text, GSCharCode charCode = CC_Default);

    // Assumed: text conversions and comparisons.
    // The format and its %s arguments are UTF-8.
    static UniString Printf(const char* format, ...);
    static UniString VPrintf(const char* format, va_list args);

    // Assumed: text conversions and comparisons.
    USize GetLength() const;
    bool IsEmpty() const { return text_.empty(); }
    void Clear() { text_.clear(); }

    // The characters from `from` on, at most `range` of them (both in code points, clipped to the
    // text), as 8-bit text in the code. The conversion-error mode says what becomes of a character
    // the code lacks; this host knows mode 0 only, which puts "?" in its place, and takes every
    // mode as 0. All four are needed: an unscoped code would pass for a start index.
    CStr ToCStr(UIndex from, USize range, GSCharCode charCode, Int32 conversionErrorMode) const;

    // Assumed: text conversions and comparisons.
    // The text as UTF-8, as it is held.
    const std::string& ToUtf8() const { return text_; }

    // Assumed: text conversions and comparisons.
    bool IsEqual(const UniString& other, CaseSensitivity cs = CaseSensitive) const;

    // 1 when the texts are equal. The other answers are this host's own: 0 when this text comes
    // first, 2 when the other does (by code point, or by case-folded code point).
    int Compare(const UniString& other, CaseSensitivity cs = CaseSensitive) const;

    // Assumed: text conversions and comparisons.
    bool operator==(const UniString& other) const { return text_ == other.text_; }
    bool operator!=(const UniString& other) const { return text_ != other.text_; }
    bool operator<(const UniString& other) const { return text_ < other.text_; }

    // Assumed: text conversions and comparisons.
    UniString& operator+=(const UniString& other);
    UniString& operator+=(const char* other);  // other in the default code
    UniString& Append(const UniString& other) { return *this += other; }
    friend UniString operator+(const UniString& a, const UniString& b);
    friend UniString operator+(const UniString& a, const char* b);
    friend UniString operator+(const char* a, const UniString& b);

    // Assumed: text conversions and comparisons.
    // Position in code points of the first occurrence, or MaxUIndex.
    UIndex FindFirst(const UniString& what, UIndex from = 0) const;
    UIndex FindLast(const UniString& what) const;
    bool Contains(const UniString& what) const {
        return text_.find(what.text_) != std::string::npos;
    }

    // Assumed: text conversions and comparisons.
    bool BeginsWith(const UniString& what) const;
    bool EndsWith(const UniString& what) const;

    // Assumed: text conversions and comparisons.
    // Substring by code points; out-of-range parts are clipped.
    UniString GetSubstring(UIndex from, USize length) const;
    UniString GetPrefix(USize length) const { return GetSubstring(0, length); }
    UniString GetSuffix(USize length) const;

    // Splits at every character of separators; returns the number of parts.
    USize Split(const UniString& separators, EmptyPartProcessing emptyParts,
                Array<UniString>* parts) const;

    // Assumed: text conversions and comparisons.
    UniString& ReplaceAll(const UniString& from, const UniString& to);
    UniString& Trim();
    UniString ToLowerCase() const;
    UniString ToUpperCase() const;
    void SetToLowerCase() { *this = ToLowerCase(); }
    void SetToUpperCase() { *this = ToUpperCase(); }

private:
    std::string text_;
};

// The host's end-of-line text (scripts of library parts, text files it writes).
inline constexpr const char* EOL = "\r\n";

}  // namespace GS

template <>
struct std::hash<GS::UniString> {
    std::size_t operator()(const GS::UniString& s) const noexcept {
        return std::hash<std::string>()(s.ToUtf8());
    }
};
