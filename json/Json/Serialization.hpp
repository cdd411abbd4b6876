#pragma once

// Records to JSON text and back.

#include <rapidjson/document.h>

#include <utility>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"

namespace Mirlec::Json {

namespace detail {

// Compact text of the document, doubles with at most 10 decimal places.
GS::UniString WriteText(const rapidjson::Document& document);

// Parses NUL-terminated UTF-8 into the document; false when the text is not one JSON value
// (optionally between blanks). Nesting depth does not consume the call stack.
bool ParseText(rapidjson::Document& document, const char* text);

}  // namespace detail

// JSON text of one record as an object. omitUnset true leaves members without a value out;
// false writes them as null and empty arrays as [].
template <Record T>
GS::UniString Serialize(const T& record, bool omitUnset) {
    rapidjson::Document document(rapidjson::kObjectType);
    record.Write(document, document.GetAllocator(), !omitUnset);
    return detail::WriteText(document);
}

// JSON text of records as an array of objects, in array order.
template <Record T>
GS::UniString SerializeArray(const GS::Array<T>& records, bool omitUnset) {
    rapidjson::Document document(rapidjson::kArrayType);
    Allocator& allocator = document.GetAllocator();
    document.Reserve(static_cast<rapidjson::SizeType>(records.GetSize()), allocator);
    for (const T& record : records) {
        rapidjson::Value object(rapidjson::kObjectType);
        record.Write(object, allocator, !omitUnset);
        document.PushBack(object, allocator);
    }
    return detail::WriteText(document);
}

// A record read from NUL-terminated UTF-8 JSON text (up to the first NUL byte). Text that does
// not parse, or whose root is not an object, gives the default record.
template <Record T>
T Deserialize(const char* text) {
    T result;
    rapidjson::Document document;
    if (detail::ParseText(document, text) && document.IsObject()) result.Read(document);
    return result;
}

template <Record T>
T Deserialize(const GS::UniString& text) {
    return Deserialize<T>(text.ToCStr(CC_UTF8).Get());
}

// Records read from the text of a JSON array, one per element in order. Text that does not parse,
// or whose root is not an array, gives an empty array. An element that is not an object (null
// included) gives a record with no member set.
template <Record T>
GS::Array<T> DeserializeArray(const GS::UniString& text) {
    rapidjson::Document document;
    if (!detail::ParseText(document, text.ToCStr(CC_UTF8).Get()) || !document.IsArray()) {
        return {};
    }
    std::vector<T> records;
    records.reserve(document.Size());
    for (const rapidjson::Value& element : document.GetArray()) {
        T& record = records.emplace_back();
        if (element.IsObject()) record.Read(element);
    }
    return GS::Array<T>(std::move(records));
}

}  // namespace Mirlec::Json
