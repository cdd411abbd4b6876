#pragma once

#include <rapidjson/document.h>

#include <string>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"

using JsonAllocator = rapidjson::Document::AllocatorType;

// What the module commands report of one element: its guid text, its type's name and its type
// number, all as texts. JSON form, in this order: {"id":guid,"typeId":number,"type":name}.
struct ElementTypeInfo {
    std::string guid;
    std::string type;
    std::string typeId;

    // The element's information; three empty texts when its header cannot be read.
    static ElementTypeInfo FromGuid(const API_Guid& guid);

    // Makes `value` the JSON object of this information.
    void WriteJson(rapidjson::Value& value, JsonAllocator& allocator) const;
    rapidjson::Value ToJsonValue(JsonAllocator& allocator) const;
};

// Adds a string member with a constant key to a JSON object.
void AddJsonMember(rapidjson::Value& object, const char* key, const std::string& value,
                   JsonAllocator& allocator);

// The host's name of an element type number: "WallID" for 1, "ObjectID" for 6, ...; "unknown"
// outside 0 to 69.
std::string GetElemTypeIDName(API_ElemTypeID type);

// The JSON text of a value, without any whitespace.
std::string CompactJsonText(const rapidjson::Value& value);
