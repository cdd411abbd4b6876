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

#include <array>
#include <cstddef>
#include <string>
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

template <typename M>
inline constexpr bool IsKeyed = false;
template <typename T>
inline constexpr bool IsKeyed<Property<T>> = true;
template <typename T>
inline constexpr bool IsKeyed<ArrayProperty<T>> = true;

// Hands a listed member the JSON member the one-pass read found for it: `value` is the one member
// whose name equals the key ignoring case (null: none), `exact` whether its name is exactly the
// key.
template <typename T>
void TakeFound(Property<T>& member, const rapidjson::Value* value, bool exact) {
    if constexpr (Record<T>) {
        member.ReadFound(value);
    } else {
        member.ReadFound(exact ? value : nullptr);
    }
}

template <typename T>
void TakeFound(ArrayProperty<T>& member, const rapidjson::Value* value, bool exact) {
    member.ReadOnlyMatch(exact ? value : nullptr);
}

// The keys of a record's member list as they were when the record type was first read. A list
// whose keys differ from each other even ignoring case, read from an object where no two members
// match one key, gives every member at most one JSON member, so one pass over the object finds
// them all; anything else takes each member's own lookup.
template <std::size_t N>
class MemberKeys {
public:
    template <typename... Members>
    explicit MemberKeys(const Members&... members)
        : keys_{members.GetKey().CStr()...}, lengths_{members.GetKey().View().size()...} {
        for (std::size_t i = 0; i < N; ++i) {
            quoted_[i] = QuotedIfPlain(Key(i));
            for (std::size_t j = i + 1; j < N; ++j) {
                if (EqualsIgnoringCase(keys_[i], keys_[j])) distinct_ = false;
            }
        }
    }

    // True when these members still have the keys seen first (a key changes only when a member
    // is assigned from another record's) and those keys are distinct.
    template <typename... Members>
    bool Fit(const Members&... members) const noexcept {
        std::size_t i = 0;
        return distinct_ && ((members.GetKey().CStr() == keys_[i++]) && ...);
    }

    // The keys with their lengths, measured once.
    std::string_view Key(std::size_t i) const noexcept { return {keys_[i], lengths_[i]}; }
    // The keys as they are written, quoted once.
    StreamedKey Streamed(std::size_t i) const noexcept { return {Key(i), quoted_[i]}; }

private:
    std::array<const char*, N> keys_;
    std::array<std::size_t, N> lengths_;
    std::array<std::string, N> quoted_;
    bool distinct_ = true;
};

// For a list with a member that has no key of its own (an inline record): no one-pass read.
struct NoMemberKeys {};

template <typename... Members>
auto MakeMemberKeys(const Members&... members) {
    if constexpr ((IsKeyed<Members> && ...)) {
        return MemberKeys<sizeof...(Members)>(members...);
    } else {
        return NoMemberKeys{};
    }
}

// Finds, for each key, the one member of the object whose name equals it ignoring case. False
// when two members of the object match one key.
template <std::size_t N>
bool FindInOnePass(const rapidjson::Value& object, const MemberKeys<N>& keys,
                   std::array<const rapidjson::Value*, N>& found, std::array<bool, N>& exact) {
    std::size_t next = 0;  // the JSON members usually come in the list's order
    const auto end = object.MemberEnd();
    for (auto it = object.MemberBegin(); it != end; ++it) {
        const std::string_view name(it->name.GetString(), it->name.GetStringLength());
        std::size_t slot = next;
        NameMatch match = MatchName(name, keys.Key(slot));
        if (match == NameMatch::None) {
            // The keys are distinct, so at most one matches: look on from the expected one, as
            // members left out of the text only move the match ahead.
            slot = N;
            for (std::size_t k = 1; k < N; ++k) {
                const std::size_t i = next + k < N ? next + k : next + k - N;
                match = MatchName(name, keys.Key(i));
                if (match != NameMatch::None) {
                    slot = i;
                    break;
                }
            }
            if (slot == N) continue;
        }
        if (found[slot] != nullptr) return false;
        found[slot] = &it->value;
        exact[slot] = match == NameMatch::Exact;
        next = slot + 1 < N ? slot + 1 : 0;
    }
    return true;
}

template <std::size_t N, typename... Members>
void ReadListedMembers(const rapidjson::Value& object, const MemberKeys<N>& keys,
                       Members&... members) {
    if (object.IsObject() && keys.Fit(members...)) {
        std::array<const rapidjson::Value*, N> found{};
        std::array<bool, N> exact{};
        if (FindInOnePass(object, keys, found, exact)) {
            std::size_t i = 0;
            ((TakeFound(members, found[i], exact[i]), ++i), ...);
            return;
        }
    }
    ReadMembers(object, members...);
}

template <typename... Members>
void ReadListedMembers(const rapidjson::Value& object, const NoMemberKeys&, Members&... members) {
    ReadMembers(object, members...);
}

template <std::size_t N, typename... Members>
void StreamListedMembers(TextWriter& writer, bool writeUnset, const MemberKeys<N>& keys,
                         const Members&... members) {
    if (!keys.Fit(members...)) {
        StreamMembers(writer, writeUnset, members...);
        return;
    }
    std::size_t i = 0;
    (members.StreamTo(writer, writeUnset, keys.Streamed(i++)), ...);
}

template <typename... Members>
void StreamListedMembers(TextWriter& writer, bool writeUnset, const NoMemberKeys&,
                         const Members&... members) {
    StreamMembers(writer, writeUnset, members...);
}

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
        static const auto mirlecJsonKeys_ = ::Mirlec::Json::detail::MakeMemberKeys(__VA_ARGS__); \
        ::Mirlec::Json::detail::ReadListedMembers(mirlecJsonObject_, mirlecJsonKeys_,            \
                                                  __VA_ARGS__);                                  \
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
        static const auto mirlecJsonKeys_ = ::Mirlec::Json::detail::MakeMemberKeys(__VA_ARGS__); \
        ::Mirlec::Json::detail::StreamListedMembers(mirlecJsonWriter_, mirlecJsonWriteUnset_,    \
                                                    mirlecJsonKeys_, __VA_ARGS__);               \
    }

// Inside a hand-written Read: reads the listed members from `object` as the generated Read does.
#define MIRLEC_JSON_READ_LISTED(object, ...)                                                     \
    do {                                                                                         \
        static const auto mirlecJsonKeys_ = ::Mirlec::Json::detail::MakeMemberKeys(__VA_ARGS__); \
        ::Mirlec::Json::detail::ReadListedMembers(object, mirlecJsonKeys_, __VA_ARGS__);         \
    } while (false)

// Read and write in the listed order.
#define MIRLEC_JSON_MEMBERS(...)  \
    MIRLEC_JSON_READ(__VA_ARGS__) \
    MIRLEC_JSON_WRITE(__VA_ARGS__)

// A record derived from another record: the base record's members first (by its own Read and
// Write), then the listed members of this class, in that order.
#define MIRLEC_JSON_DERIVED_MEMBERS(BaseRecord, ...)                                             \
    void Read(const rapidjson::Value& mirlecJsonObject_) override {                              \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_, BaseRecord>(           \
            __VA_ARGS__);                                                                        \
        BaseRecord::Read(mirlecJsonObject_);                                                     \
        static const auto mirlecJsonKeys_ = ::Mirlec::Json::detail::MakeMemberKeys(__VA_ARGS__); \
        ::Mirlec::Json::detail::ReadListedMembers(mirlecJsonObject_, mirlecJsonKeys_,            \
                                                  __VA_ARGS__);                                  \
    }                                                                                            \
    void Write(rapidjson::Value& mirlecJsonObject_,                                              \
               ::Mirlec::Json::Allocator& mirlecJsonAllocator_, bool mirlecJsonWriteUnset_)      \
        const override {                                                                         \
        ::Mirlec::Json::detail::CheckEveryMemberListed<MIRLEC_JSON_SELF_, BaseRecord>(           \
            __VA_ARGS__);                                                                        \
        BaseRecord::Write(mirlecJsonObject_, mirlecJsonAllocator_, mirlecJsonWriteUnset_);       \
        ::Mirlec::Json::WriteMembers(mirlecJsonObject_, mirlecJsonAllocator_,                    \
                                     mirlecJsonWriteUnset_, __VA_ARGS__);                        \
    }                                                                                            \
    void StreamTo(::Mirlec::Json::TextWriter& mirlecJsonWriter_, bool mirlecJsonWriteUnset_)     \
        const override {                                                                         \
        BaseRecord::StreamTo(mirlecJsonWriter_, mirlecJsonWriteUnset_);                          \
        static const auto mirlecJsonKeys_ = ::Mirlec::Json::detail::MakeMemberKeys(__VA_ARGS__); \
        ::Mirlec::Json::detail::StreamListedMembers(mirlecJsonWriter_, mirlecJsonWriteUnset_,    \
                                                    mirlecJsonKeys_, __VA_ARGS__);               \
    }
