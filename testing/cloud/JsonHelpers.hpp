#pragma once

// RapidJSON helpers of the stand-in cloud's data layer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace vessik::cloud::json {

using Value = rapidjson::Value;
using Alloc = rapidjson::Document::AllocatorType;

const Value* Get(const Value& object, const char* key);
Value* GetMutable(Value& object, const char* key);
// Get, or `fallback` when the member is absent.
const Value* GetOr(const Value& object, const char* key, const Value* fallback);
const Value* EmptyArray();
const Value* Null();
Value EmptyArrayValue();

std::optional<std::int32_t> IntOf(const Value* value);
std::string StringOf(const Value* value);  // empty unless a string
Value Text(std::string_view text, Alloc& a);

// Sets `key` (keeping its place when present, else at the end).
void Put(Value& object, const char* key, Value&& value, Alloc& a);
// Removes `key`, keeping the order of the other members.
void Erase(Value& object, const char* key);

const Value* FindById(const Value& array, std::int32_t id);
Value* FindById(Value& array, std::int32_t id);
bool EraseById(Value& array, std::int32_t id);

// A deep copy without the members whose names start with "_" (the store's own bookkeeping).
Value PublicCopy(const Value& value, Alloc& a);
// The summary of a view state: clip mode, planes, box and whether it hides or selects.
Value SummaryOf(const Value& viewState, Alloc& a);
// Puts the members named in `order` first, in that order; the others follow as they were.
void Reorder(Value& object, const char* const* order, std::size_t count, Alloc& a);
template <std::size_t N>
void Reorder(Value& object, const char* const (&order)[N], Alloc& a) {
    Reorder(object, order, N, a);
}

std::string ToText(const Value& value);
// The text with every character beyond ASCII written as \uXXXX (as a service may answer), so a
// text of two-byte UTF-8 characters takes three times its bytes.
std::string ToAsciiText(const Value& value);
bool ParseJsonBody(std::string_view text, rapidjson::Document& doc);

std::optional<std::int64_t> ParseInt(std::string_view text);
// A 32-bit integer, such as an identifier in a path.
std::optional<std::int32_t> ParseInt32(std::string_view text);
bool LooksLikeDate(std::string_view text);  // starts with YYYY-MM-DD

}  // namespace vessik::cloud::json
