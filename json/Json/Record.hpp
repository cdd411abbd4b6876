#pragma once

// Everything a record class needs: the base, the two member kinds, and the declarative member
// lists that generate Read and Write.
//
//   class IdName : public Mirlec::Json::BaseObject {
//   public:
//       Mirlec::Json::Property<Int32> Id{"Id"};
//       Mirlec::Json::Property<GS::UniString> Name{"Name"};
//
//       MIRLEC_JSON_MEMBERS(Id, Name)
//   };
//
// See json/README.md for custom orders, derived records and hand-written Read/Write.

#include <rapidjson/document.h>

#include <cstddef>
#include <type_traits>

#include "Json/ArrayProperty.hpp"
#include "Json/BaseObject.hpp"
#include "Json/Property.hpp"

namespace Mirlec::Json {

// --- Reading and writing a list of members, in list order -------------------------------------
// A list entry is a Property, an ArrayProperty, or a record object that is not a property (a base
// part or a plain record member): such a record is read from and written into the same JSON
// object, without a key of its own.

template <typename T>
void ReadMember(const rapidjson::Value& object, Property<T>& member) {
    member.Read(object);
}

template <typename T>
void ReadMember(const rapidjson::Value& object, ArrayProperty<T>& member) {
    member.Read(object);
}

template <Record R>
void ReadMember(const rapidjson::Value& object, R& inlineRecord) {
    inlineRecord.R::Read(object);
}

template <typename T>
void WriteMember(rapidjson::Value& object, Allocator& allocator, bool writeUnset,
                 const Property<T>& member) {
    member.Write(object, allocator, writeUnset);
}

template <typename T>
void WriteMember(rapidjson::Value& object, Allocator& allocator, bool writeUnset,
                 const ArrayProperty<T>& member) {
    member.Write(object, allocator, writeUnset);
}

template <Record R>
void WriteMember(rapidjson::Value& object, Allocator& allocator, bool writeUnset,
                 const R& inlineRecord) {
    inlineRecord.R::Write(object, allocator, writeUnset);
}

template <typename T>
void StreamMember(TextWriter& writer, bool writeUnset, const Property<T>& member) {
    member.StreamTo(writer, writeUnset);
}

template <typename T>
void StreamMember(TextWriter& writer, bool writeUnset, const ArrayProperty<T>& member) {
    member.StreamTo(writer, writeUnset);
}

template <Record R>
void StreamMember(TextWriter& writer, bool writeUnset, const R& inlineRecord) {
    inlineRecord.R::StreamTo(writer, writeUnset);
}

// The members, in list order, into the object the writer is in (a hand-written StreamTo).
template <typename... Members>
void StreamMembers(TextWriter& writer, bool writeUnset, const Members&... members) {
    (StreamMember(writer, writeUnset, members), ...);
}

template <typename... Members>
void ReadMembers(const rapidjson::Value& object, Members&... members) {
    (ReadMember(object, members), ...);
}

template <typename... Members>
void WriteMembers(rapidjson::Value& object, Allocator& allocator, bool writeUnset,
                  const Members&... members) {
    (WriteMember(object, allocator, writeUnset, members), ...);
}

namespace detail {

// A record made only of JSON members has no padding (every member has the alignment of a
// pointer), so its size is its base part plus the sizes of its members. A list whose sizes do not
// add up has left a member out.
template <typename Self, typename Base, typename... Members>
constexpr void CheckEveryMemberListed(const Members&...) {
    static_assert(sizeof(Self) == sizeof(Base) + (std::size_t{0} + ... + sizeof(Members)),
                  "the member list of this record must name every one of its data members");
}

}  // namespace detail

}  // namespace Mirlec::Json

// The generated functions name their parameters so that no record member name can hide them.
#define MIRLEC_JSON_SELF_ std::remove_cvref_t<decltype(*this)>

// Read in the listed order.
#define MIRLEC_JSON_READ(...)                                                                    \
    void Read(const rapidjson::Value& mirlecJsonObject_) override {                              \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_,                        \
                                                       ::Mirlec::Json::BaseObject>(__VA_ARGS__); \
        ::Mirlec::Json::ReadMembers(mirlecJsonObject_, __VA_ARGS__);                             \
    }

// Write in the listed order (the order of the keys in the JSON text).
#define MIRLEC_JSON_WRITE(...)                                                                   \
    void Write(rapidjson::Value& mirlecJsonObject_,                                              \
               ::Mirlec::Json::Allocator& mirlecJsonAllocator_, bool mirlecJsonWriteUnset_)      \
        const override {                                                                         \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_,                        \
                                                       ::Mirlec::Json::BaseObject>(__VA_ARGS__); \
        ::Mirlec::Json::WriteMembers(mirlecJsonObject_, mirlecJsonAllocator_,                    \
                                     mirlecJsonWriteUnset_, __VA_ARGS__);                        \
    }                                                                                            \
    void StreamTo(::Mirlec::Json::TextWriter& mirlecJsonWriter_, bool mirlecJsonWriteUnset_)     \
        const override {                                                                         \
        ::Mirlec::Json::StreamMembers(mirlecJsonWriter_, mirlecJsonWriteUnset_, __VA_ARGS__);    \
    }

// Read and write in the listed order.
#define MIRLEC_JSON_MEMBERS(...)  \
    MIRLEC_JSON_READ(__VA_ARGS__) \
    MIRLEC_JSON_WRITE(__VA_ARGS__)

// A record derived from another record: the base record's members first (by its own Read and
// Write), then the listed members of this class, in that order.
#define MIRLEC_JSON_DERIVED_MEMBERS(BaseRecord, ...)                                          \
    void Read(const rapidjson::Value& mirlecJsonObject_) override {                           \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_, BaseRecord>(        \
            __VA_ARGS__);                                                                     \
        BaseRecord::Read(mirlecJsonObject_);                                                  \
        ::Mirlec::Json::ReadMembers(mirlecJsonObject_, __VA_ARGS__);                          \
    }                                                                                         \
    void Write(rapidjson::Value& mirlecJsonObject_,                                           \
               ::Mirlec::Json::Allocator& mirlecJsonAllocator_, bool mirlecJsonWriteUnset_)   \
        const override {                                                                      \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_, BaseRecord>(        \
            __VA_ARGS__);                                                                     \
        BaseRecord::Write(mirlecJsonObject_, mirlecJsonAllocator_, mirlecJsonWriteUnset_);    \
        ::Mirlec::Json::WriteMembers(mirlecJsonObject_, mirlecJsonAllocator_,                 \
                                     mirlecJsonWriteUnset_, __VA_ARGS__);                     \
    }                                                                                         \
    void StreamTo(::Mirlec::Json::TextWriter& mirlecJsonWriter_, bool mirlecJsonWriteUnset_)  \
        const override {                                                                      \
        BaseRecord::StreamTo(mirlecJsonWriter_, mirlecJsonWriteUnset_);                       \
        ::Mirlec::Json::StreamMembers(mirlecJsonWriter_, mirlecJsonWriteUnset_, __VA_ARGS__); \
    }
