#pragma once

// The per-kind rules by which single members and array elements are taken from JSON values and
// made into JSON values. Property<T> and ArrayProperty<T> are built on these; records use those.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"
#include "Json/DateTime.hpp"
#include "Json/Key.hpp"

// The name comparisons run once per member read: inlined where the compiler takes the request,
// left to the compiler's choice elsewhere.
#if defined(_MSC_VER)
#define VESSIK_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__)
#define VESSIK_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define VESSIK_ALWAYS_INLINE inline
#endif

namespace Mirlec::Json::detail {

// --- Member lookup ----------------------------------------------------------------------------

// Keys are NUL-terminated (Key::CStr); member names may hold any byte.

// The first member whose name is exactly the key, or null (also when `object` is no object).
const rapidjson::Value* FindExact(const rapidjson::Value& object, const char* key) noexcept;

// The first member, in text order, whose name equals the key ignoring ASCII letter case, or null.
const rapidjson::Value* FindIgnoringCase(const rapidjson::Value& object, const char* key) noexcept;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept;

enum class NameMatch { None, IgnoringCase, Exact };

// True when the n bytes at a and b are the same. Names and keys are short: they are compared a
// word at a time in place (the last word overlapping the one before), with no call to memcmp.
VESSIK_ALWAYS_INLINE bool SameBytes(const char* a, const char* b, std::size_t n) noexcept {
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto half = [](const char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (word(a + i) != word(b + i)) return false;
        }
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// How a member name (any bytes) compares with a key of known length.
VESSIK_ALWAYS_INLINE NameMatch MatchName(std::string_view name, std::string_view key) noexcept {
    if (name.size() != key.size()) return NameMatch::None;
    if (SameBytes(name.data(), key.data(), key.size())) return NameMatch::Exact;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (lower(name[i]) != lower(key[i])) return NameMatch::None;
    }
    return NameMatch::IgnoringCase;
}

VESSIK_ALWAYS_INLINE NameMatch MatchName(const rapidjson::Value& name,
                                         std::string_view key) noexcept {
    return MatchName(std::string_view(name.GetString(), name.GetStringLength()), key);
}

// --- Taking a value: true and `out` set when the JSON value has the kind's type ----------------
// Called with non-null values only.

bool Take(const rapidjson::Value& value, Int32& out);          // integer within 32 bits
bool Take(const rapidjson::Value& value, UInt32& out);         // integer from 0 to 2^31-1
bool Take(const rapidjson::Value& value, double& out);         // any number
bool Take(const rapidjson::Value& value, bool& out);           // true or false
bool Take(const rapidjson::Value& value, GS::UniString& out);  // string
bool Take(const rapidjson::Value& value, DateTime& out);       // date-time text (ReadDateTime)
bool Take(const rapidjson::Value& value, GS::Guid& out);       // string, by GS::Guid's reading

// The date-time text reader: fields at fixed positions ("YYYY-MM-DDTHH:MM:SS", then an optional
// fraction of a second and a last character such as "Z" that is not looked at). Answers false
// when the text is not a date, also a date the host's time value cannot hold; a host exception on
// the way is reported and answers false.
bool ReadDateTime(const GS::UniString& text, DateTime& out);
bool ReadDateTime(std::string_view utf8, DateTime& out);

// --- Making a value: false when the value cannot be written (then it counts as unset) ---------

bool Make(Int32 value, Allocator& allocator, rapidjson::Value& out);
bool Make(UInt32 value, Allocator& allocator, rapidjson::Value& out);
bool Make(double value, Allocator& allocator, rapidjson::Value& out);  // false when not finite
bool Make(bool value, Allocator& allocator, rapidjson::Value& out);
bool Make(const GS::UniString& value, Allocator& allocator, rapidjson::Value& out);
bool Make(DateTime value, Allocator& allocator, rapidjson::Value& out);  // ISO 8601 text + "Z"
bool Make(const GS::Guid& value, Allocator& allocator, rapidjson::Value& out);

// The date-time text written for a time value: the host's ISO 8601 text followed by "Z", or an
// empty text when the host cannot express the time.
GS::UniString WriteDateTime(DateTime value);

// A JSON string holding the key (keys live as long as the program, so it is referenced).
rapidjson::Value MakeName(const Key& key, Allocator& allocator);

// --- Streaming a member into a text writer ----------------------------------------------------

// A member's key as it is written: its text and, when the text needs no escaping, the same text
// between double quotes, which goes out as it is.
struct StreamedKey {
    StreamedKey(const char* key) noexcept : text(key) {}
    StreamedKey(std::string_view key) noexcept : text(key) {}
    StreamedKey(std::string_view key, std::string_view quotedKey) noexcept
        : text(key), quoted(quotedKey) {}

    std::string_view text;
    std::string_view quoted;  // empty: the text is escaped as it is written
};

// The key between double quotes when it needs no escaping in JSON text; empty otherwise.
std::string QuotedIfPlain(std::string_view key);

void StreamKey(TextWriter& writer, StreamedKey key);
void StreamNull(TextWriter& writer, StreamedKey key);

// The key and the value, as Make makes them; false, with nothing written, when the value cannot
// be written (then it counts as unset).
bool StreamValue(TextWriter& writer, StreamedKey key, Int32 value);
bool StreamValue(TextWriter& writer, StreamedKey key, UInt32 value);
bool StreamValue(TextWriter& writer, StreamedKey key, double value);
bool StreamValue(TextWriter& writer, StreamedKey key, bool value);
bool StreamValue(TextWriter& writer, StreamedKey key, const GS::UniString& value);
bool StreamValue(TextWriter& writer, StreamedKey key, DateTime value);
bool StreamValue(TextWriter& writer, StreamedKey key, const GS::Guid& value);

// A string value (an array element).
void StreamString(TextWriter& writer, std::string_view text);

// A JSON string copied into the document.
rapidjson::Value MakeString(std::string_view text, Allocator& allocator);

// Text of a JSON string value (UTF-8, the whole length); ill-formed UTF-8 reads as U+FFFD.
GS::UniString TextOf(const rapidjson::Value& stringValue);
// The same text, assigned to `out`.
void AssignTextOf(const rapidjson::Value& stringValue, GS::UniString& out);

// --- What the records of one read cost -----------------------------------------------------

// Raised when the records being read would cost more than their read allows; the read then fails
// like text that does not parse.
class RecordCostExceeded : public std::exception {
public:
    const char* what() const noexcept override;
};

// While it lives, what the records read on this thread cost is counted against `maxBytes`: the
// elements of every array (the root array and array members), nested records held apart from
// their record, and texts held apart from their member. A charge beyond what is left raises
// RecordCostExceeded before the memory is taken. Scopes nest; outside any, nothing is counted.
class RecordCostScope {
public:
    explicit RecordCostScope(std::size_t maxBytes) noexcept;
    ~RecordCostScope();
    RecordCostScope(const RecordCostScope&) = delete;
    RecordCostScope& operator=(const RecordCostScope&) = delete;

    // Counts from zero again, once the records counted so far have been dropped.
    void Restart() noexcept;

private:
    std::size_t previous_;
    std::size_t maxBytes_;
};

// Counts `bytes` more for the records being read; raises RecordCostExceeded when that is more
// than the read allows.
void ChargeRecordBytes(std::size_t bytes);
// Gives back what memory released since being charged cost.
void RefundRecordBytes(std::size_t bytes) noexcept;

// While it lives, the strings read on this thread come from a text that was found to be
// well-formed UTF-8 as a whole (its escapes decode to well-formed UTF-8 too), so TextOf need not
// check each one. Scopes nest.
class WellFormedTextScope {
public:
    explicit WellFormedTextScope(bool wellFormed) noexcept;
    ~WellFormedTextScope();
    WellFormedTextScope(const WellFormedTextScope&) = delete;
    WellFormedTextScope& operator=(const WellFormedTextScope&) = delete;

private:
    bool previous_;
};

}  // namespace Mirlec::Json::detail
