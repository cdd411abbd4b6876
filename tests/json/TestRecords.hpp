#pragma once

// Small records that exercise every member kind and every way of declaring a record.

#include "GSRoot/Guid.hpp"
#include "GSRoot/HashTable.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace testrecords {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::Property;

class Point : public Mirlec::Json::BaseObject {
public:
    Property<double> X{"X"};
    Property<double> Y{"Y"};

    MIRLEC_JSON_MEMBERS(X, Y)
};

class IdName : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    MIRLEC_JSON_MEMBERS(Id, Name)
};

// IdName's members, held in place where it is a nested member.
class InPlaceIdName : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};

    static constexpr bool HeldInPlace = true;

    MIRLEC_JSON_MEMBERS(Id, Name)
};

// Every scalar kind, a nested record and every array kind.
class AllKinds : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Int{"Int"};
    Property<UInt32> Port{"Port"};
    Property<double> Real{"Real"};
    Property<bool> Flag{"Flag"};
    Property<GS::UniString> Text{"Text"};
    Property<Mirlec::Json::DateTime> Date{"Date"};
    Property<GS::Guid> Tag{"Tag"};
    Property<IdName> Nested{"Nested"};
    ArrayProperty<Int32> Ids{"Ids"};
    ArrayProperty<GS::UniString> Names{"Names"};
    ArrayProperty<IdName> Items{"Items"};

    MIRLEC_JSON_MEMBERS(Int, Port, Real, Flag, Text, Date, Tag, Nested, Ids, Names, Items)
};

// Read in declaration order, written in another.
class Reordered : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Extension{"Extension"};
    Property<GS::UniString> Progress{"Progress"};

    MIRLEC_JSON_READ(Name, Extension, Progress)
    MIRLEC_JSON_WRITE(Extension, Progress, Name)
};

class Colored : public Mirlec::Json::BaseObject {
public:
    Property<Int32> Id{"Id"};
    Property<GS::UniString> Name{"Name"};
    Property<GS::UniString> Color{"Color"};

    MIRLEC_JSON_MEMBERS(Id, Name, Color)
};

// A record derived from another record: the base's members come first.
class Derived : public Colored {
public:
    ArrayProperty<IdName> Teams{"Teams"};

    MIRLEC_JSON_DERIVED_MEMBERS(Colored, Teams)
};

// Two members sharing one key; the one that is set decides what is written.
class SharedKey : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Op{"op"};
    Property<Int32> Value{"value"};
    ArrayProperty<Int32> Values{"value"};

    MIRLEC_JSON_MEMBERS(Op, Value, Values)
};

// A plain record member without a key of its own writes into the same object.
class Flattened : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Int32> Ids{"Ids"};
    Colored Inline;

    MIRLEC_JSON_MEMBERS(Ids, Inline)
};

// Hand-written Read and Write: one member is never read or written, one is completed after.
class HandWritten : public Mirlec::Json::BaseObject {
public:
    Property<GS::UniString> Url{"Url"};
    Property<GS::UniString> ThumbnailUrl{"ThumbnailUrl"};
    Property<GS::UniString> Secret{"Secret"};

    void Read(const rapidjson::Value& object) override {
        Mirlec::Json::ReadMembers(object, Url, ThumbnailUrl);
        if (!ThumbnailUrl.HasValue() && Url.HasValue()) ThumbnailUrl.Set(Url.Get());
    }
    void Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
               bool writeUnset) const override {
        Mirlec::Json::WriteMembers(object, allocator, writeUnset, ThumbnailUrl, Url);
    }
};

// A record without fixed members: any string members, first occurrence of a name wins.
class Dictionary : public Mirlec::Json::BaseObject {
public:
    GS::HashTable<GS::UniString, GS::UniString> entries;

    void Read(const rapidjson::Value& object) override {
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
            if (!it->value.IsString()) continue;
            entries.Add(Mirlec::Json::detail::TextOf(it->name),
                        Mirlec::Json::detail::TextOf(it->value));
        }
    }
    void Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator, bool) const override {
        for (const auto& [name, text] : entries) {
            if (text.IsEmpty()) continue;
            object.AddMember(Mirlec::Json::detail::MakeString(name.ToUtf8(), allocator),
                             Mirlec::Json::detail::MakeString(text.ToUtf8(), allocator), allocator);
        }
    }
};

class WithDictionary : public Mirlec::Json::BaseObject {
public:
    Property<Dictionary> Headers{"headers"};

    MIRLEC_JSON_MEMBERS(Headers)
};

}  // namespace testrecords
