#pragma once

#include <rapidjson/document.h>

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"
#include "Json/Key.hpp"
#include "Json/MemberRules.hpp"

namespace Mirlec::Json {

// The kinds a single member can hold. The system's "int" and "long" are both Int32; GSTime is the
// host's date-time; a record kind holds a whole nested record.
template <typename T>
concept ScalarKind = std::same_as<T, Int32> || std::same_as<T, UInt32> || std::same_as<T, double> ||
    std::same_as<T, bool> || std::same_as<T, GS::UniString> || std::same_as<T, GSTime> ||
    std::same_as<T, GS::Guid>;

template <typename T>
concept MemberKind = ScalarKind<T> || Record<T>;

// One record member: an optional value of kind T and its JSON key.
//
// Reading (the member with exactly the key for scalar kinds, the first member whose name equals
// the key ignoring case for record kinds) takes only a value of the kind's JSON type; otherwise
// the property keeps what it held, except a text property, which becomes unset.
// Writing adds the key with the value; a property without a value adds nothing, or null when
// writeUnset is true.
template <typename T>
class Property {
public:
    using ValueType = T;

    Property(Key key) : key_(std::move(key)) {}

    // Copying and assigning copy the value (or its absence) and the key.
    Property(const Property&) = default;
    Property(Property&&) noexcept = default;
    Property& operator=(const Property&) = default;
    Property& operator=(Property&&) noexcept = default;

    bool HasValue() const noexcept { return value_.has_value(); }

    // The held value; throws a host exception when there is none.
    const T& Get() const {
        if (!value_) ThrowUnset();
        return *value_;
    }
    T& Get() {
        if (!value_) ThrowUnset();
        return *value_;
    }
    T ValueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    const std::optional<T>& AsOptional() const noexcept { return value_; }

    void Set(const T& value) { value_ = value; }
    void Set(T&& value) { value_ = std::move(value); }
    // Replaces the value with a default one and answers it, to fill a nested record in place.
    T& Emplace() { return value_.emplace(); }
    void Reset() noexcept { value_.reset(); }

    const Key& GetKey() const noexcept { return key_; }

    void Read(const rapidjson::Value& object) requires MemberKind<T> {
        if constexpr (Record<T>) {
            const rapidjson::Value* member = detail::FindIgnoringCase(object, key_.View());
            // A nested record is read from an object only; null or any other value leaves it.
            if (member == nullptr || !member->IsObject()) return;
            value_.emplace().Read(*member);
        } else {
            const rapidjson::Value* member = detail::FindExact(object, key_.View());
            if (member != nullptr && !member->IsNull()) {
                T taken{};
                if (detail::Take(*member, taken)) {
                    value_ = std::move(taken);
                    return;
                }
            }
            if constexpr (std::same_as<T, GS::UniString>) value_.reset();
        }
    }

    void Write(rapidjson::Value& object, Allocator& allocator,
               bool writeUnset) const requires MemberKind<T> {
        if (!object.IsObject()) return;
        rapidjson::Value value;
        bool written = false;
        if (value_) {
            if constexpr (Record<T>) {
                value.SetObject();
                value_->Write(value, allocator, writeUnset);
                written = true;
            } else {
                written = detail::Make(*value_, allocator, value);
            }
        }
        if (!written) {
            if (!writeUnset) return;
            value.SetNull();
        }
        object.AddMember(detail::MakeName(key_, allocator), value, allocator);
    }

private:
    [[noreturn]] void ThrowUnset() const {
        throw GS::GeneralException(GS::UniString("JSON member \"") + key_.ToUniString() +
                                   "\" has no value");
    }

    std::optional<T> value_;
    Key key_;
};

}  // namespace Mirlec::Json
