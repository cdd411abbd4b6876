#pragma once

#include <rapidjson/document.h>

#include <concepts>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"
#include "Json/DateTime.hpp"
#include "Json/Key.hpp"
#include "Json/MemberRules.hpp"

namespace Mirlec::Json {

// The kinds a single member can hold. The system's "int" and "long" are both Int32; DateTime is
// the date-time (a host time value); a record kind holds a whole nested record.
template <typename T>
concept ScalarKind = std::same_as<T, Int32> || std::same_as<T, UInt32> || std::same_as<T, double> ||
    std::same_as<T, bool> || std::same_as<T, GS::UniString> || std::same_as<T, DateTime> ||
    std::same_as<T, GS::Guid>;

template <typename T>
concept MemberKind = ScalarKind<T> || Record<T>;

namespace detail {
[[noreturn]] void ThrowUnset(const Key& key);

// A nested record type that says `static constexpr bool HeldInPlace = true;` (a point read by
// the thousand) is held in place like a scalar: a box of its own would cost an allocation for
// every one read, more than it is. Any other nested record is boxed, so it costs one word unset.
template <typename T>
concept InPlaceRecord = Record<T> && requires {
    requires T::HeldInPlace;
};
template <typename T>
concept BoxedRecord = Record<T> && !InPlaceRecord<T>;
}  // namespace detail

// One record member: an optional value of kind T and its JSON key.
//
// Reading (the member with exactly the key for scalar kinds, the first member whose name equals
// the key ignoring case for record kinds) takes only a value of the kind's JSON type; otherwise
// the property keeps what it held, except a text property, which becomes unset.
// Writing adds the key with the value; a property without a value adds nothing, or null when
// writeUnset is true.
//
// A scalar member, or a nested record held in place, is its value and one word (the key, with
// the has-value flag in it); the value is held in place and is a default T while the member is
// unset.
template <typename T>
class Property {
public:
    using ValueType = T;

    Property(Key key) noexcept : word_(key) {}

    // Copying and assigning copy the value (or its absence) and the key.
    Property(const Property&) = default;
    Property(Property&&) noexcept = default;
    Property& operator=(const Property&) = default;
    Property& operator=(Property&&) noexcept = default;

    bool HasValue() const noexcept { return word_.Flag(); }

    // The held value; throws a host exception when there is none.
    const T& Get() const {
        if (!HasValue()) detail::ThrowUnset(GetKey());
        return value_;
    }
    T& Get() {
        if (!HasValue()) detail::ThrowUnset(GetKey());
        return value_;
    }
    T ValueOr(T fallback) const { return HasValue() ? value_ : std::move(fallback); }
    std::optional<T> AsOptional() const {
        return HasValue() ? std::optional<T>(value_) : std::nullopt;
    }

    void Set(const T& value) {
        value_ = value;
        word_.SetFlag(true);
    }
    void Set(T&& value) {
        value_ = std::move(value);
        word_.SetFlag(true);
    }
    T& Emplace() {
        Reset();
        word_.SetFlag(true);
        return value_;
    }
    void Reset() noexcept {
        static_assert(std::is_nothrow_default_constructible_v<T>);
        std::destroy_at(&value_);
        std::construct_at(&value_);
        word_.SetFlag(false);
    }

    Key GetKey() const noexcept { return word_.GetKey(); }

    void Read(const rapidjson::Value& object) requires MemberKind<T> {
        if constexpr (Record<T>) {
            ReadFound(detail::FindIgnoringCase(object, word_.Text()));
        } else {
            ReadFound(detail::FindExact(object, word_.Text()));
        }
    }

    // Reads from the member found for the key (exactly the key for a scalar, the first equal
    // ignoring case for a record), or from none (null).
    void ReadFound(const rapidjson::Value* member) requires MemberKind<T> {
        if constexpr (Record<T>) {
            // Read as a boxed record is: from an object only; null or any other value leaves it.
            if (member == nullptr || !member->IsObject()) return;
            Emplace().Read(*member);
        } else if constexpr (std::same_as<T, GS::UniString>) {
            // The text is copied straight in; anything but a string leaves the member unset.
            if (member != nullptr && member->IsString()) {
                detail::AssignTextOf(*member, value_);
                word_.SetFlag(true);
                return;
            }
            Reset();
        } else {
            if (member != nullptr && !member->IsNull() && detail::Take(*member, value_)) {
                word_.SetFlag(true);
                return;
            }
        }
    }

    void Write(rapidjson::Value& object, Allocator& allocator,
               bool writeUnset) const requires MemberKind<T> {
        if (!object.IsObject()) return;
        rapidjson::Value value;
        if constexpr (Record<T>) {
            if (HasValue()) {
                value.SetObject();
                value_.Write(value, allocator, writeUnset);
            } else if (!writeUnset) {
                return;
            }
        } else if (!HasValue() || !detail::Make(value_, allocator, value)) {
            if (!writeUnset) return;
            value.SetNull();
        }
        object.AddMember(detail::MakeName(GetKey(), allocator), value, allocator);
    }

    void StreamTo(TextWriter& writer, bool writeUnset) const requires MemberKind<T> {
        StreamTo(writer, writeUnset, word_.Text());
    }
    // `key` is this member's key, measured by the caller.
    void StreamTo(TextWriter& writer, bool writeUnset,
                  detail::StreamedKey key) const requires MemberKind<T> {
        if constexpr (Record<T>) {
            if (HasValue()) {
                detail::StreamKey(writer, key);
                writer.StartObject();
                value_.StreamTo(writer, writeUnset);
                writer.EndObject();
                return;
            }
        } else if (HasValue() && detail::StreamValue(writer, key, value_)) {
            return;
        }
        if (writeUnset) detail::StreamNull(writer, key);
    }

private:
    T value_{};
    KeyWord word_;
};

// A member holding a larger nested record: one word, the key while unset, else the nested record
// (which carries the key beside it). An unset nested record costs nothing but that word.
//
// The word holds the box's address exactly as it was allocated, so whatever scans memory for
// pointers (a leak checker) sees the box as held; the key's address carries the mark instead.
template <typename T>
requires detail::BoxedRecord<T>
class Property<T> {
public:
    using ValueType = T;

    Property(Key key) noexcept : bits_(Unboxed(key.CStr())) {}

    Property(const Property& other)
        : bits_(other.IsSet() ? Boxed(new Box(*other.GetBox())) : other.bits_) {}
    Property(Property&& other) noexcept : bits_(other.bits_) {
        if (other.IsSet()) other.bits_ = Unboxed(GetBox()->key.CStr());
    }
    Property& operator=(const Property& other) {
        if (this == &other) return *this;
        if (!other.IsSet()) {
            Release();
            bits_ = other.bits_;
        } else if (IsSet()) {
            GetBox()->value = other.GetBox()->value;
            GetBox()->key = other.GetBox()->key;
        } else {
            bits_ = Boxed(new Box(*other.GetBox()));
        }
        return *this;
    }
    Property& operator=(Property&& other) noexcept {
        if (this == &other) return *this;
        Release();
        bits_ = other.bits_;
        if (other.IsSet()) other.bits_ = Unboxed(GetBox()->key.CStr());
        return *this;
    }
    ~Property() { Release(); }

    bool HasValue() const noexcept { return IsSet(); }

    const T& Get() const {
        if (!IsSet()) detail::ThrowUnset(GetKey());
        return GetBox()->value;
    }
    T& Get() {
        if (!IsSet()) detail::ThrowUnset(GetKey());
        return GetBox()->value;
    }
    T ValueOr(T fallback) const { return IsSet() ? GetBox()->value : std::move(fallback); }
    std::optional<T> AsOptional() const {
        return IsSet() ? std::optional<T>(GetBox()->value) : std::nullopt;
    }

    void Set(const T& value) {
        if (IsSet()) {
            GetBox()->value = value;
        } else {
            bits_ = Boxed(new Box(GetKey(), value));
        }
    }
    void Set(T&& value) {
        if (IsSet()) {
            GetBox()->value = std::move(value);
        } else {
            bits_ = Boxed(new Box(GetKey(), std::move(value)));
        }
    }
    // Replaces the value with a default one and answers it, to fill a nested record in place.
    T& Emplace() {
        if (IsSet()) {
            GetBox()->value = T();
        } else {
            // Made in place: a record moved into its box would cost as much again as making it.
            bits_ = Boxed(new Box(GetKey()));
        }
        return GetBox()->value;
    }
    void Reset() noexcept { Release(); }

    Key GetKey() const noexcept {
        return IsSet() ? GetBox()->key : Key::FromStatic(UnsetKeyText());
    }

    void Read(const rapidjson::Value& object) {
        ReadFound(detail::FindIgnoringCase(object, KeyText()));
    }

    // Reads from the first member found whose name equals the key ignoring case, or from none.
    void ReadFound(const rapidjson::Value* member) {
        // A nested record is read from an object only; null or any other value leaves it.
        if (member == nullptr || !member->IsObject()) return;
        if (!IsSet()) detail::ChargeRecordBytes(sizeof(Box));
        Emplace().Read(*member);
    }

    void Write(rapidjson::Value& object, Allocator& allocator, bool writeUnset) const {
        if (!object.IsObject()) return;
        rapidjson::Value value;
        if (IsSet()) {
            value.SetObject();
            GetBox()->value.Write(value, allocator, writeUnset);
        } else if (!writeUnset) {
            return;
        }
        object.AddMember(detail::MakeName(GetKey(), allocator), value, allocator);
    }

    void StreamTo(TextWriter& writer, bool writeUnset) const {
        StreamTo(writer, writeUnset, KeyText());
    }
    void StreamTo(TextWriter& writer, bool writeUnset, detail::StreamedKey key) const {
        if (IsSet()) {
            detail::StreamKey(writer, key);
            writer.StartObject();
            GetBox()->value.StreamTo(writer, writeUnset);
            writer.EndObject();
        } else if (writeUnset) {
            detail::StreamNull(writer, key);
        }
    }

private:
    struct Box {
        explicit Box(Key k) : key(k) {}
        Box(Key k, const T& v) : key(k), value(v) {}
        Box(Key k, T&& v) : key(k), value(std::move(v)) {}
        Key key;
        T value;
    };

    // User-space addresses on the 64-bit platforms the add-on runs on never have the top bit
    // set, so it marks the word of an unset member.
    static constexpr std::uintptr_t UnsetBit = std::uintptr_t{1} << 63;
    static_assert(sizeof(std::uintptr_t) == 8, "the unset mark is the top bit of a pointer");

    static std::uintptr_t Boxed(Box* box) noexcept { return reinterpret_cast<std::uintptr_t>(box); }
    static std::uintptr_t Unboxed(const char* keyText) noexcept {
        return reinterpret_cast<std::uintptr_t>(keyText) | UnsetBit;
    }

    bool IsSet() const noexcept { return (bits_ & UnsetBit) == 0; }
    Box* GetBox() const noexcept { return reinterpret_cast<Box*>(bits_); }
    const char* UnsetKeyText() const noexcept {
        return reinterpret_cast<const char*>(bits_ & ~UnsetBit);
    }
    const char* KeyText() const noexcept { return IsSet() ? GetBox()->key.CStr() : UnsetKeyText(); }
    void Release() noexcept {
        if (!IsSet()) return;
        Box* box = GetBox();
        bits_ = Unboxed(box->key.CStr());
        delete box;
    }

    std::uintptr_t bits_;
};

}  // namespace Mirlec::Json
