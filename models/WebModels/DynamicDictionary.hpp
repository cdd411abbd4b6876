#pragma once

#include <rapidjson/document.h>

#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace mirlec::webmodels {

// Any JSON object of string members as name-to-text pairs, in the order they were added; used
// for the HTTP header fields that pages and the add-on exchange.
class DynamicDictionary : public Mirlec::Json::BaseObject {
public:
    using Table = GS::HashTable<GS::UniString, GS::UniString>;

    Table Entries;

    // Adds every string member; the first occurrence of a name wins, entries already held stay.
    // Null members and members holding anything but a string are skipped.
    void Read(const rapidjson::Value& object) override;
    // One string member per entry, in order; entries with empty text are left out, and the
    // write-unset flag does not apply.
    void Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
               bool writeUnset) const override;
};

}  // namespace mirlec::webmodels
