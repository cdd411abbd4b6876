#include "Json/MemberRules.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "GSRoot/GSException.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Json/NumberText.hpp"
#include "Json/Report.hpp"
#include "Json/UnheldDates.hpp"
#include "Json/Utf8Repair.hpp"

namespace Mirlec::Json::detail {

namespace {

char LowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Positions in a date text count characters (code points); `starts` maps them to byte offsets.
class CharacterIndex {
public:
    explicit CharacterIndex(const std::string& utf8) : text_(utf8) {
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) starts_.push_back(i);
        }
    }

    std::size_t Length() const { return starts_.size(); }

    // Characters [from, to) as UTF-8.
    std::string_view Slice(std::size_t from, std::size_t to) const {
        const std::size_t begin = starts_[from];
        const std::size_t end = to < starts_.size() ? starts_[to] : text_.size();
        return std::string_view(text_).substr(begin, end - begin);
    }

private:
    const std::string& text_;
    std::vector<std::size_t> starts_;
};

// A fixed-position field of the date text, converted by the host's number reader.
bool Field(std::string_view field, UInt16& out) {
    // Plain digits, as every date the service writes has them, are read here; anything else
    // takes the host's reader.
    if (!field.empty() && field.size() <= 4) {
        UInt16 value = 0;
        std::size_t i = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
            value = static_cast<UInt16>(value * 10 + (field[i] - '0'));
        if (i == field.size()) {
            out = value;
            return true;
        }
    }
    char text[24];
    if (field.size() >= sizeof text) return false;
    field.copy(text, field.size());
    text[field.size()] = '\0';
    UInt64 value = 0;
    if (!GS::strtovalue(text, value, 0, 0)) return false;
    out = static_cast<UInt16>(value);
    return true;
}

// The fraction of a second after the seconds field: digits of any count, read as a fraction (".5"
// is 500 milliseconds, ".1234567" is 123). Blanks before the digits are taken as the host's number
// reader takes them.
bool Fraction(std::string_view digits, UInt16& milliseconds) {
    std::size_t first = 0;
    while (first < digits.size() && (digits[first] == ' ' || digits[first] == '\t')) ++first;
    if (first == digits.size()) return false;
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    // The first three digits, padded with zeros ("5" is 500).
    char leading[3] = {'0', '0', '0'};
    digits.substr(first, 3).copy(leading, 3);
    milliseconds = static_cast<UInt16>((leading[0] - '0') * 100 + (leading[1] - '0') * 10 +
                                       (leading[2] - '0'));
    return true;
}

bool IsAscii(std::string_view text) noexcept {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsLeapYear(unsigned year) noexcept {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The host's time value of a date's fields. A date the host refuses only for its range (it takes
// the same day and time in a year of the same length that it holds) is noted where a reader
// keeps a note (UnheldDates).
bool HostTime(const GSTimeRecord& record, DateTime& out) {
    GSTime time = 0;
    if (TIGetGSTime(&record, &time, 0) == NoError) {
        out = DateTime(time);
        return true;
    }
    if (UnheldDates::Noting()) {
        GSTimeRecord held = record;
        held.year = IsLeapYear(record.year) ? 2000 : 2001;
        if (TIGetGSTime(&held, &time, 0) == NoError) UnheldDates::Note(record);
    }
    return false;
}

// `slice(from, to)` answers characters [from, to) of a text of `length` characters.
template <typename Slice>
bool ParseDateFields(std::size_t length, Slice slice, DateTime& out) {
    if (length < 19) return false;
    GSTimeRecord record{};
    if (!Field(slice(0, 4), record.year) || !Field(slice(5, 7), record.month) ||
        !Field(slice(8, 10), record.day) || !Field(slice(11, 13), record.hour) ||
        !Field(slice(14, 16), record.minute) || !Field(slice(17, 19), record.second)) {
        return false;
    }
    // Position 19 (the point) and the last character (the zone letter) are not looked at.
    if (length >= 21 && !Fraction(slice(20, length - 1), record.millisecond)) return false;
    return HostTime(record, out);
}

// The form the service writes, "YYYY-MM-DDTHH:MM:SS" and one more ASCII character at most, read
// without the general reader's steps; nothing when the text is not in that form (the general
// reader then decides; for this form it would answer alike, so the answer here is final). Dates
// are read by the thousand: the text is looked at a word at a time, and its digits without a
// branch each.
std::optional<bool> ParseUsualDateTime(std::string_view utf8, DateTime& out) {
    const std::size_t size = utf8.size();
    if (size != 19 && size != 20) return std::nullopt;
    const char* t = utf8.data();
    // Bytes 0-7, 8-15 and the last four: every byte, some twice.
    std::uint64_t head;
    std::uint64_t middle;
    std::uint32_t tail;
    std::memcpy(&head, t, sizeof head);
    std::memcpy(&middle, t + 8, sizeof middle);
    std::memcpy(&tail, t + size - 4, sizeof tail);
    if (((head | middle) & 0x8080808080808080u) != 0 || (tail & 0x80808080u) != 0)
        return std::nullopt;
    const auto digit = [t](std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(t[i])) - unsigned{'0'};
    };
    const auto two = [&](std::size_t i, unsigned& bad) {
        const unsigned tens = digit(i);
        const unsigned ones = digit(i + 1);
        bad |= static_cast<unsigned>(tens > 9) | static_cast<unsigned>(ones > 9);
        return tens * 10 + ones;
    };
    unsigned bad = 0;
    const unsigned century = two(0, bad);
    const unsigned year = two(2, bad);
    const unsigned month = two(5, bad);
    const unsigned day = two(8, bad);
    const unsigned hour = two(11, bad);
    const unsigned minute = two(14, bad);
    const unsigned second = two(17, bad);
    if (bad != 0) return std::nullopt;
    GSTimeRecord record{};
    record.year = static_cast<UInt16>(century * 100 + year);
    record.month = static_cast<UInt16>(month);
    record.day = static_cast<UInt16>(day);
    record.hour = static_cast<UInt16>(hour);
    record.minute = static_cast<UInt16>(minute);
    record.second = static_cast<UInt16>(second);
    return HostTime(record, out);
}

bool ParseDateTime(std::string_view utf8, DateTime& out) {
    if (const std::optional<bool> usual = ParseUsualDateTime(utf8, out)) return *usual;
    if (IsAscii(utf8)) {
        // Characters are bytes: the fields are read straight from the text.
        return ParseDateFields(
            utf8.size(),
            [&](std::size_t from, std::size_t to) { return utf8.substr(from, to - from); }, out);
    }
    const std::string text = IsValidUtf8(utf8) ? std::string(utf8) : RepairUtf8(utf8);
    const CharacterIndex chars(text);
    return ParseDateFields(
        chars.Length(),
        [&](std::size_t from, std::size_t to) { return std::string_view(chars.Slice(from, to)); },
        out);
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

const rapidjson::Value* FindExact(const rapidjson::Value& object, const char* key) noexcept {
    if (!object.IsObject()) return nullptr;
    const std::string_view view(key);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (MatchName(it->name, view) == NameMatch::Exact) return &it->value;
    }
    return nullptr;
}

const rapidjson::Value* FindIgnoringCase(const rapidjson::Value& object, const char* key) noexcept {
    if (!object.IsObject()) return nullptr;
    const std::string_view view(key);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (MatchName(it->name, view) != NameMatch::None) return &it->value;
    }
    return nullptr;
}

bool Take(const rapidjson::Value& value, Int32& out) {
    if (!value.IsInt()) return false;
    out = value.GetInt();
    return true;
}

bool Take(const rapidjson::Value& value, UInt32& out) {
    // The integers a 32-bit signed number holds, less the negative ones, which no unsigned value
    // holds.
    if (!value.IsInt() || value.GetInt() < 0) return false;
    out = static_cast<UInt32>(value.GetInt());
    return true;
}

bool Take(const rapidjson::Value& value, double& out) {
    // Any number: services and pages write whole numbers without a fraction.
    if (!value.IsNumber()) return false;
    out = value.GetDouble();
    return true;
}

bool Take(const rapidjson::Value& value, bool& out) {
    if (!value.IsBool()) return false;
    out = value.GetBool();
    return true;
}

bool Take(const rapidjson::Value& value, GS::UniString& out) {
    if (!value.IsString()) return false;
    AssignTextOf(value, out);
    return true;
}

bool Take(const rapidjson::Value& value, DateTime& out) {
    if (!value.IsString()) return false;
    return ReadDateTime(std::string_view(value.GetString(), value.GetStringLength()), out);
}

bool Take(const rapidjson::Value& value, GS::Guid& out) {
    if (!value.IsString()) return false;
    out = GS::Guid(TextOf(value));
    return true;
}

bool ReadDateTime(const GS::UniString& text, DateTime& out) {
    return ReadDateTime(std::string_view(text.ToUtf8()), out);
}

bool ReadDateTime(std::string_view utf8, DateTime& out) {
    try {
        return ParseDateTime(utf8, out);
    } catch (const GS::GeneralException& e) {
        const GS::UniString& message = e.GetMessage();
        ReportMessage("failed to fetch issues  %s ",
                      message.ToCStr(0, message.GetLength(), CC_UTF8, 0).Get());
        return false;
    }
}

bool Make(Int32 value, Allocator&, rapidjson::Value& out) {
    out.SetInt(value);
    return true;
}

bool Make(UInt32 value, Allocator&, rapidjson::Value& out) {
    out.SetUint(value);
    return true;
}

bool Make(double value, Allocator&, rapidjson::Value& out) {
    // NaN and infinity have no JSON form; such a value is written as if it were unset.
    if (!std::isfinite(value)) return false;
    out.SetDouble(value);
    return true;
}

bool Make(bool value, Allocator&, rapidjson::Value& out) {
    out.SetBool(value);
    return true;
}

bool Make(const GS::UniString& value, Allocator& allocator, rapidjson::Value& out) {
    out = MakeString(value.ToUtf8(), allocator);
    return true;
}

bool Make(DateTime value, Allocator& allocator, rapidjson::Value& out) {
    const GS::UniString text = WriteDateTime(value);
    if (text.IsEmpty()) return false;
    out = MakeString(text.ToUtf8(), allocator);
    return true;
}

bool Make(const GS::Guid& value, Allocator& allocator, rapidjson::Value& out) {
    out = MakeString(value.ToUniString().ToUtf8(), allocator);
    return true;
}

GS::UniString WriteDateTime(DateTime value) {
    GS::UniString text = TIGetISO8601TimeString(value.Time(), false);
    // A time the host cannot express has no text; "Z" alone would not be a date.
    if (text.IsEmpty()) return text;
    text += "Z";
    return text;
}

rapidjson::Value MakeName(const Key& key, Allocator&) {
    const std::string_view name = key.View();
    return rapidjson::Value(
        rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
}

void ThrowUnset(const Key& key) {
    throw GS::GeneralException(GS::UniString("JSON member \"") + key.ToUniString() +
                               "\" has no value");
}

std::string QuotedIfPlain(std::string_view key) {
    for (const char c : key) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return {};
    }
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted += '"';
    quoted += key;
    quoted += '"';
    return quoted;
}

void StreamKey(TextWriter& writer, StreamedKey key) {
    // A plain key goes out as it is: the writer would find nothing to escape in it.
    if (!key.quoted.empty()) {
        writer.QuotedName(key.quoted);
    } else {
        writer.PlainString(key.text);
    }
}

void StreamNull(TextWriter& writer, StreamedKey key) {
    StreamKey(writer, key);
    writer.Null();
}

void StreamString(TextWriter& writer, std::string_view text) {
    writer.PlainString(text);
}

bool StreamValue(TextWriter& writer, StreamedKey key, Int32 value) {
    StreamKey(writer, key);
    writer.Int(value);
    return true;
}

bool StreamValue(TextWriter& writer, StreamedKey key, UInt32 value) {
    StreamKey(writer, key);
    writer.Uint(value);
    return true;
}

bool StreamValue(TextWriter& writer, StreamedKey key, double value) {
    if (!std::isfinite(value)) return false;
    StreamKey(writer, key);
    return WriteDoubleValue(writer, value);
}

bool StreamValue(TextWriter& writer, StreamedKey key, bool value) {
    StreamKey(writer, key);
    writer.Bool(value);
    return true;
}

bool StreamValue(TextWriter& writer, StreamedKey key, const GS::UniString& value) {
    StreamKey(writer, key);
    StreamString(writer, value.ToUtf8());
    return true;
}

bool StreamValue(TextWriter& writer, StreamedKey key, DateTime value) {
    const GS::UniString text = TIGetISO8601TimeString(value.Time(), false);
    if (text.IsEmpty()) return false;
    const std::string& utf8 = text.ToUtf8();
    StreamKey(writer, key);
    char quoted[64];
    bool plain = utf8.size() + 3 <= sizeof quoted;
    for (std::size_t i = 0; plain && i < utf8.size(); ++i) {
        const char c = utf8[i];
        plain = (c >= '0' && c <= '9') || c == '-' || c == ':' || c == 'T';
    }
    if (!plain) {
        StreamString(writer, utf8 + "Z");
        return true;
    }
    // Digits, dashes, colons and "T" need no escaping: the quoted text goes out as it is.
    quoted[0] = '"';
    utf8.copy(quoted + 1, utf8.size());
    quoted[utf8.size() + 1] = 'Z';
    quoted[utf8.size() + 2] = '"';
    writer.RawValue(quoted, utf8.size() + 3, rapidjson::kStringType);
    return true;
}

bool StreamValue(TextWriter& writer, StreamedKey key, const GS::Guid& value) {
    StreamKey(writer, key);
    StreamString(writer, value.ToUniString().ToUtf8());
    return true;
}

rapidjson::Value MakeString(std::string_view text, Allocator& allocator) {
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

namespace {
thread_local bool textWellFormed = false;
// What the records being read on this thread may still cost.
thread_local std::size_t recordBytesLeft = std::numeric_limits<std::size_t>::max();

// A text longer than this is held apart from its string.
const std::size_t TextHeldInPlace = std::string().capacity();

// ChargeRecordBytes, made here where texts are read one after another.
void ChargeText(std::size_t size) {
    if (size <= TextHeldInPlace) return;
    if (size + 1 > recordBytesLeft) throw RecordCostExceeded();
    recordBytesLeft -= size + 1;
}
}  // namespace

const char* RecordCostExceeded::what() const noexcept {
    return "the records of the text cost more than the read allows";
}

RecordCostScope::RecordCostScope(std::size_t maxBytes) noexcept
    : previous_(recordBytesLeft), maxBytes_(maxBytes) {
    recordBytesLeft = maxBytes;
}

RecordCostScope::~RecordCostScope() {
    recordBytesLeft = previous_;
}

void RecordCostScope::Restart() noexcept {
    recordBytesLeft = maxBytes_;
}

void ChargeRecordBytes(std::size_t bytes) {
    if (bytes > recordBytesLeft) throw RecordCostExceeded();
    recordBytesLeft -= bytes;
}

void RefundRecordBytes(std::size_t bytes) noexcept {
    recordBytesLeft += bytes;
}

WellFormedTextScope::WellFormedTextScope(bool wellFormed) noexcept : previous_(textWellFormed) {
    textWellFormed = wellFormed;
}

WellFormedTextScope::~WellFormedTextScope() {
    textWellFormed = previous_;
}

void AssignTextOf(const rapidjson::Value& stringValue, GS::UniString& out) {
    const std::string_view bytes(stringValue.GetString(), stringValue.GetStringLength());
    if (textWellFormed || IsValidUtf8(bytes)) {
        ChargeText(bytes.size());
        out = GS::UniString(std::string(bytes), CC_UTF8);
    } else {
        std::string repaired = RepairUtf8(bytes);
        ChargeText(repaired.size());
        out = GS::UniString(std::move(repaired), CC_UTF8);
    }
}

GS::UniString TextOf(const rapidjson::Value& stringValue) {
    const std::string_view bytes(stringValue.GetString(), stringValue.GetStringLength());
    if (textWellFormed || IsValidUtf8(bytes)) {
        ChargeText(bytes.size());
        return GS::UniString(bytes.data(), bytes.size(), CC_UTF8);
    }
    std::string repaired = RepairUtf8(bytes);
    ChargeText(repaired.size());
    return GS::UniString(std::move(repaired), CC_UTF8);
}

}  // namespace Mirlec::Json::detail
