/*
 * Thin wrappers over RapidJSON values. Lookups and typed reads return null, nothing or an empty
 * string instead of asserting on a wrong type. Put, Erase and Reorder keep the member order the
 * service's answers show. Id-keyed search works on arrays, and PublicCopy deep-copies while
 * stripping underscore members. Serialisation and strict integer and date checks sit at the end.
 * Every value built here takes its storage from the allocator `a` of the document that will hold
 * it.
 */
#include "JsonHelpers.hpp"

#include <charconv>
#include <limits>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace vessik::cloud::json {

const Value* Get(const Value& object, const char* key) {
    // FindMember on a non-object would trip RapidJSON's type assertion, so both a wrong type and a
    // missing key give null.
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

Value* GetMutable(Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const Value* GetOr(const Value& object, const char* key, const Value* fallback) {
    const Value* found = Get(object, key);
    return found != nullptr ? found : fallback;
}

// The value is built once on the first call and shared by all callers. It is const, so it suits a
// GetOr fallback but never an insertion; EmptyArrayValue gives an owned one for that.
const Value* EmptyArray() {
    static const Value empty(rapidjson::kArrayType);
    return &empty;
}

const Value* Null() {
    static const Value null;
    return &null;
}

Value EmptyArrayValue() {
    return Value(rapidjson::kArrayType);
}

std::optional<std::int32_t> IntOf(const Value* value) {
    // IsInt holds only for numbers stored as integers that fit 32 bits, so 3.0 or 5000000000 gives
    // nothing.
    if (value == nullptr || !value->IsInt()) return std::nullopt;
    return value->GetInt();
}

std::string StringOf(const Value* value) {
    if (value == nullptr || !value->IsString()) return {};
    return std::string(value->GetString(), value->GetStringLength());
}

Value Text(std::string_view text, Alloc& a) {
    // The explicit length lets a view that is not NUL-terminated be copied into `a` whole.
    return Value(text.data(), static_cast<rapidjson::SizeType>(text.size()), a);
}

void Put(Value& object, const char* key, Value&& value, Alloc& a) {
    // Assigning in place keeps the member's position. RapidJSON assignment moves, so `value` is
    // left null either way.
    if (Value* existing = GetMutable(object, key)) {
        *existing = std::move(value);
        return;
    }
    object.AddMember(Value(key, a), std::move(value), a);
}

void Erase(Value& object, const char* key) {
    if (!object.IsObject()) return;
    const auto it = object.FindMember(key);
    if (it != object.MemberEnd()) object.EraseMember(it);
}

// IntOf gives nothing for entries without an integer Id, and nothing never equals `id`, so those
// entries are passed over. The first match wins.
const Value* FindById(const Value& array, std::int32_t id) {
    if (!array.IsArray()) return nullptr;
    for (const auto& entry : array.GetArray())
        if (IntOf(Get(entry, "Id")) == id) return &entry;
    return nullptr;
}

Value* FindById(Value& array, std::int32_t id) {
    return const_cast<Value*>(FindById(static_cast<const Value&>(array), id));
}

// Removes only the first matching entry and returns at once, because Erase invalidates `it`. Later
// entries shift down in order.
bool EraseById(Value& array, std::int32_t id) {
    if (!array.IsArray()) return false;
    for (auto it = array.Begin(); it != array.End(); ++it) {
        if (IntOf(Get(*it, "Id")) == id) {
            array.Erase(it);
            return true;
        }
    }
    return false;
}

// Names starting with '_' are dropped at every depth, inside arrays too. For example,
// {"Id":1,"_r":2,"V":[{"_x":0,"Id":5}]} becomes {"Id":1,"V":[{"Id":5}]}.
Value PublicCopy(const Value& value, Alloc& a) {
    if (value.IsObject()) {
        Value copy(rapidjson::kObjectType);
        for (const auto& member : value.GetObject()) {
            if (member.name.GetStringLength() > 0 && member.name.GetString()[0] == '_') continue;
            copy.AddMember(Value(member.name, a), PublicCopy(member.value, a), a);
        }
        return copy;
    }
    if (value.IsArray()) {
        Value copy(rapidjson::kArrayType);
        for (const auto& element : value.GetArray()) copy.PushBack(PublicCopy(element, a), a);
        return copy;
    }
    return Value(value, a);
}

// The three copied members appear only when present. The two flags are always written, and each is
// true only for a non-empty array. So {"HiddenElements":[],"SelectedElements":[7]} gives false and
// true.
Value SummaryOf(const Value& viewState, Alloc& a) {
    Value summary(rapidjson::kObjectType);
    for (const char* key : {"ClipMode", "ClippingPlanes", "SectionBox"})
        if (const Value* v = Get(viewState, key)) Put(summary, key, Value(*v, a), a);
    auto nonEmpty = [&](const char* key) {
        const Value* list = Get(viewState, key);
        return list != nullptr && list->IsArray() && !list->Empty();
    };
    Put(summary, "HasHiddenElements", Value(nonEmpty("HiddenElements")), a);
    Put(summary, "HasSelectedElements", Value(nonEmpty("SelectedElements")), a);
    return summary;
}

void Reorder(Value& object, const char* const* order, std::size_t count, Alloc& a) {
    if (!object.IsObject()) return;
    // Decide the sequence first: moving a member out leaves a null name behind, which the
    // lookups must not meet.
    const std::size_t size = object.MemberCount();
    // Marks members already taken, so a name repeated in the object is placed only once per order
    // entry; the duplicate joins the leftovers.
    std::vector<bool> placed(size, false);
    std::vector<std::size_t> sequence;
    sequence.reserve(size);
    const auto begin = object.MemberBegin();
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t i = 0; i < size; ++i) {
            if (!placed[i] && std::string_view(begin[i].name.GetString()) == order[k]) {
                placed[i] = true;
                sequence.push_back(i);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < size; ++i)
        if (!placed[i]) sequence.push_back(i);
    Value sorted(rapidjson::kObjectType);
    // AddMember with lvalues moves name and value out of the original members, which is why the
    // sequence had to be fixed first.
    for (const std::size_t i : sequence) sorted.AddMember(begin[i].name, begin[i].value, a);
    // RapidJSON assignment moves too: `object` takes the sorted members and `sorted` is left null.
    object = sorted;
}

std::string ToText(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ToAsciiText(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>> writer(
        buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Parsing by length needs no terminator. Non-blank text after the root value counts as a parse
// error.
bool ParseJsonBody(std::string_view text, rapidjson::Document& doc) {
    doc.Parse(text.data(), text.size());
    return !doc.HasParseError();
}

// Strict parsing: from_chars takes an optional '-' and digits only, so "+7", " 7" and "7a" all
// give nothing. Overflow beyond 64 bits gives an error code and also nothing.
std::optional<std::int64_t> ParseInt(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text) {
    // "2147483648" parses as 64-bit but is one past the 32-bit maximum, so it gives nothing.
    const auto value = ParseInt(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// Checks shape only, not the calendar: "9999-99-99" passes, as does anything after it once a 'T'
// follows. A blank at index 10 fails.
bool LooksLikeDate(std::string_view text) {
    if (text.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return text.size() == 10 || text[10] == 'T';
}

}  // namespace vessik::cloud::json
