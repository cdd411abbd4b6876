#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <concepts>

#include "Json/TextWriter.hpp"

namespace Mirlec::Json {

// The allocator of the JSON document a record is written into.
using Allocator = rapidjson::Document::AllocatorType;

// Base of every record: a plain value class whose data members are JSON members that know their
// own key (Property<T>, ArrayProperty<T>).
//
// Read is only ever called with a JSON object value; Write is given an (empty) JSON object value,
// the allocator of the document that owns it, and whether members without a value are written as
// null (true) or left out (false). StreamTo writes the same members straight into a text writer
// that is inside the record's object (between its braces); the member lists generate all three.
class BaseObject {
public:
    virtual void Read(const rapidjson::Value& object) = 0;
    virtual void Write(rapidjson::Value& object, Allocator& allocator, bool writeUnset) const = 0;
    // Without an override of its own (a hand-written Write), the members come from Write through
    // a scratch document, so the text is the same either way.
    virtual void StreamTo(TextWriter& writer, bool writeUnset) const;

    // Virtual so that a record handed out through a pointer (ArrayProperty::Find) is always
    // destroyed as what it is.
    virtual ~BaseObject() = default;

protected:
    BaseObject() = default;
    BaseObject(const BaseObject&) = default;
    BaseObject(BaseObject&&) = default;
    BaseObject& operator=(const BaseObject&) = default;
    BaseObject& operator=(BaseObject&&) = default;
};

template <typename T>
concept Record = std::derived_from<T, BaseObject>;

}  // namespace Mirlec::Json
