#include "Json/MemberRules.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GSRoot/GSException.hpp"
#include "GSRoot/TimeFunctions.hpp"
#include "Json/Report.hpp"
#include "Json/Utf8Repair.hpp"

namespace Mirlec::Json::detail {

namespace {

char LowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string_view NameOf(const rapidjson::Value& name) {
    return std::string_view(name.GetString(), name.GetStringLength());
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
    std::string Slice(std::size_t from, std::size_t to) const {
        const std::size_t begin = starts_[from];
        const std::size_t end = to < starts_.size() ? starts_[to] : text_.size();
        return text_.substr(begin, end - begin);
    }

private:
    const std::string& text_;
    std::vector<std::size_t> starts_;
};

// A fixed-position field of the date text, converted by the host's number reader.
bool Field(const CharacterIndex& text, std::size_t from, std::size_t to, UInt16& out) {
    UInt64 value = 0;
    if (!GS::strtovalue(text.Slice(from, to).c_str(), value, 0, 0)) return false;
    out = static_cast<UInt16>(value);
    return true;
}

// The fraction of a second after the seconds field: digits of any count, read as a fraction (".5"
// is 500 milliseconds, ".1234567" is 123). Blanks before the digits are taken as the host's number
// reader takes them.
bool Fraction(const std::string& digits, UInt16& milliseconds) {
    std::size_t first = 0;
    while (first < digits.size() && (digits[first] == ' ' || digits[first] == '\t')) ++first;
    if (first == digits.size()) return false;
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
    }
    std::string leading = digits.substr(first, 3);
    leading.resize(3, '0');
    UInt64 value = 0;
    if (!GS::strtovalue(leading.c_str(), value, 0, 0)) return false;
    milliseconds = static_cast<UInt16>(value);
    return true;
}

bool ParseDateTime(const GS::UniString& text, GSTime& out) {
    const CharacterIndex chars(text.ToUtf8());
    if (chars.Length() < 19) return false;
    GSTimeRecord record{};
    if (!Field(chars, 0, 4, record.year) || !Field(chars, 5, 7, record.month) ||
        !Field(chars, 8, 10, record.day) || !Field(chars, 11, 13, record.hour) ||
        !Field(chars, 14, 16, record.minute) || !Field(chars, 17, 19, record.second)) {
        return false;
    }
    // Position 19 (the point) and the last character (the zone letter) are not looked at.
    if (chars.Length() >= 21 &&
        !Fraction(chars.Slice(20, chars.Length() - 1), record.millisecond)) {
        return false;
    }
    GSTime time = 0;
    if (TIGetGSTime(&record, &time, 0) != NoError) return false;
    out = time;
    return true;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

const rapidjson::Value* FindExact(const rapidjson::Value& object, std::string_view key) {
    if (!object.IsObject()) return nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (NameOf(it->name) == key) return &it->value;
    }
    return nullptr;
}

const rapidjson::Value* FindIgnoringCase(const rapidjson::Value& object, std::string_view key) {
    if (!object.IsObject()) return nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (EqualsIgnoringCase(NameOf(it->name), key)) return &it->value;
    }
    return nullptr;
}

bool Take(const rapidjson::Value& value, Int32& out) {
    if (!value.IsInt()) return false;
    out = value.GetInt();
    return true;
}

bool Take(const rapidjson::Value& value, UInt32& out) {
    if (!value.IsInt()) return false;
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
    out = TextOf(value);
    return true;
}

bool Take(const rapidjson::Value& value, GSTime& out) {
    if (!value.IsString()) return false;
    return ReadDateTime(TextOf(value), out);
}

bool Take(const rapidjson::Value& value, GS::Guid& out) {
    if (!value.IsString()) return false;
    out = GS::Guid(TextOf(value));
    return true;
}

bool ReadDateTime(const GS::UniString& text, GSTime& out) {
    try {
        return ParseDateTime(text, out);
    } catch (const GS::GeneralException& e) {
        ReportMessage("failed to fetch issues  %s ", e.GetMessage().ToCStr(CC_UTF8).Get());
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

bool Make(GSTime value, Allocator& allocator, rapidjson::Value& out) {
    const GS::UniString text = WriteDateTime(value);
    if (text.IsEmpty()) return false;
    out = MakeString(text.ToUtf8(), allocator);
    return true;
}

bool Make(const GS::Guid& value, Allocator& allocator, rapidjson::Value& out) {
    out = MakeString(value.ToUniString().ToUtf8(), allocator);
    return true;
}

GS::UniString WriteDateTime(GSTime value) {
    GS::UniString text = TIGetISO8601TimeString(value, false);
    // A time the host cannot express has no text; "Z" alone would not be a date.
    if (text.IsEmpty()) return text;
    text += "Z";
    return text;
}

rapidjson::Value MakeName(const Key& key, Allocator& allocator) {
    const std::string_view name = key.View();
    if (key.IsLiteral()) {
        return rapidjson::Value(
            rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
    }
    return MakeString(name, allocator);
}

rapidjson::Value MakeString(std::string_view text, Allocator& allocator) {
    return rapidjson::Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

GS::UniString TextOf(const rapidjson::Value& stringValue) {
    const std::string_view bytes(stringValue.GetString(), stringValue.GetStringLength());
    if (IsValidUtf8(bytes)) return GS::UniString(bytes.data(), bytes.size(), CC_Default);
    return GS::UniString(RepairUtf8(bytes));
}

}  // namespace Mirlec::Json::detail
