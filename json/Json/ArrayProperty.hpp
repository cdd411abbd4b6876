#pragma once

#include <rapidjson/document.h>

#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/BaseObject.hpp"
#include "Json/Key.hpp"
#include "Json/MemberRules.hpp"

namespace Mirlec::Json {

// The element kinds of an array member: the system's 32-bit integers, texts and records.
template <typename T>
concept ElementKind = std::same_as<T, Int32> || std::same_as<T, GS::UniString> || Record<T>;

// One array member: the elements and the JSON key. An empty array stands for "no value".
//
// Reading needs a member with exactly the key that holds an array; the array is then emptied and
// filled with the taken elements of every member whose name equals the key ignoring case, in the
// order of the text. Writing adds the key with a JSON array; an empty array adds nothing, or []
// when writeUnset is true (never null).
template <typename T>
class ArrayProperty {
public:
    using ElementType = T;

    ArrayProperty(Key key) noexcept : key_(key) {}

    ArrayProperty(const ArrayProperty&) = default;
    ArrayProperty(ArrayProperty&&) noexcept = default;
    ArrayProperty& operator=(const ArrayProperty&) = default;
    ArrayProperty& operator=(ArrayProperty&&) noexcept = default;

    GS::Array<T>& Items() noexcept { return items_; }
    const GS::Array<T>& Items() const noexcept { return items_; }
    void Set(GS::Array<T> items) { items_ = std::move(items); }

    USize GetSize() const noexcept { return items_.GetSize(); }
    bool IsEmpty() const noexcept { return items_.IsEmpty(); }
    void Clear() { items_.Clear(); }
    void Push(const T& item) { items_.Push(item); }
    void Push(T&& item) { items_.Push(std::move(item)); }
    T& operator[](UIndex index) { return items_[index]; }
    const T& operator[](UIndex index) const { return items_[index]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    Key GetKey() const noexcept { return key_; }

    // Like Read, but every non-null element of a matching member is handed to the converter and
    // its result appended.
    void ReadWith(const rapidjson::Value& object,
                  std::function<T(const rapidjson::Value*)> converter) {
        ReadMatching(object, [&](std::vector<T>& items, const rapidjson::Value& element) {
            if (!element.IsNull()) items.push_back(converter(&element));
        });
    }

    void Read(const rapidjson::Value& object) requires ElementKind<T> {
        ReadMatching(object, [](std::vector<T>& items, const rapidjson::Value& element) {
            TakeElement(items, element);
        });
    }

    // Reads from the member found with exactly the key when no other member matches the key
    // ignoring case (null: none has the key).
    void ReadOnlyMatch(const rapidjson::Value* exact) requires ElementKind<T> {
        if (exact == nullptr || !exact->IsArray()) return;
        items_.Clear();
        std::vector<T> items;
        Reserve(items, exact->Size());
        for (const rapidjson::Value& element : exact->GetArray()) TakeElement(items, element);
        items_ = GS::Array<T>(std::move(items));
    }

    // Reads a value that is itself the array (not an object holding it).
    void ReadArray(const rapidjson::Value& array) requires std::same_as<T, Int32> {
        if (!array.IsArray()) return;
        items_.Clear();
        std::vector<T> items;
        Reserve(items, array.Size());
        for (const rapidjson::Value& element : array.GetArray()) TakeElement(items, element);
        items_ = GS::Array<T>(std::move(items));
    }

    void Write(rapidjson::Value& object, Allocator& allocator,
               bool writeUnset) const requires ElementKind<T> {
        if (!object.IsObject()) return;
        if (items_.IsEmpty() && !writeUnset) return;
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(static_cast<rapidjson::SizeType>(items_.GetSize()), allocator);
        for (const T& item : items_) {
            if constexpr (Record<T>) {
                rapidjson::Value element(rapidjson::kObjectType);
                item.Write(element, allocator, writeUnset);
                array.PushBack(element, allocator);
            } else if constexpr (std::same_as<T, Int32>) {
                array.PushBack(rapidjson::Value(item), allocator);
            } else {
                array.PushBack(detail::MakeString(item.ToUtf8(), allocator), allocator);
            }
        }
        object.AddMember(detail::MakeName(key_, allocator), array, allocator);
    }

    void StreamTo(TextWriter& writer, bool writeUnset) const requires ElementKind<T> {
        StreamTo(writer, writeUnset, key_.View());
    }
    // `key` is this member's key, measured by the caller.
    void StreamTo(TextWriter& writer, bool writeUnset,
                  detail::StreamedKey key) const requires ElementKind<T> {
        if (items_.IsEmpty() && !writeUnset) return;
        detail::StreamKey(writer, key);
        writer.StartArray();
        for (const T& item : items_) {
            if constexpr (Record<T>) {
                writer.StartObject();
                item.StreamTo(writer, writeUnset);
                writer.EndObject();
            } else if constexpr (std::same_as<T, Int32>) {
                writer.Int(item);
            } else {
                detail::StreamString(writer, item.ToUtf8());
            }
        }
        writer.EndArray();
    }

    // A copy of the first element, in array order, for which the predicate holds; null when none
    // does. The array keeps its own elements.
    std::unique_ptr<T> Find(std::function<bool(const T*)> predicate) const requires Record<T> {
        for (const T& item : items_) {
            if (predicate(&item)) return std::make_unique<T>(item);
        }
        return nullptr;
    }

private:
    template <typename TakeFn>
    void ReadMatching(const rapidjson::Value& object, TakeFn&& take) {
        const std::string_view key = key_.View();
        const rapidjson::Value* exact = detail::FindExact(object, key_.CStr());
        if (exact == nullptr || !exact->IsArray()) return;
        items_.Clear();
        // Every member matching ignoring case adds its elements; one that holds no array adds
        // nothing. Usually the member with exactly the key is the only one.
        const auto matches = [exact, key](const auto& member) {
            return &member.value == exact ||
                   (member.value.IsArray() &&
                    detail::MatchName(member.name, key) != detail::NameMatch::None);
        };
        std::size_t matching = 0;
        std::size_t count = 0;
        for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
            if (!matches(*it)) continue;
            ++matching;
            count += it->value.Size();
        }
        std::vector<T> items;
        Reserve(items, count);
        if (matching == 1) {
            for (const rapidjson::Value& element : exact->GetArray()) take(items, element);
        } else {
            for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
                if (!matches(*it)) continue;
                for (const rapidjson::Value& element : it->value.GetArray()) take(items, element);
            }
        }
        items_ = GS::Array<T>(std::move(items));
    }

    // Room for `count` elements, counted as what the records being read cost.
    static void Reserve(std::vector<T>& items, std::size_t count) {
        detail::ChargeRecordBytes(count * sizeof(T));
        items.reserve(count);
    }

    static void TakeElement(std::vector<T>& items, const rapidjson::Value& element) {
        if constexpr (Record<T>) {
            if (element.IsNull()) return;
            T& record = items.emplace_back();
            // Only an object can fill a record; any other element still counts as one record.
            if (element.IsObject()) record.Read(element);
        } else if constexpr (std::same_as<T, Int32>) {
            // Integers that do not fit the 32-bit element are skipped rather than cut.
            if (element.IsInt()) items.push_back(element.GetInt());
        } else {
            if (element.IsString()) items.push_back(detail::TextOf(element));
        }
    }

    GS::Array<T> items_;
    Key key_;
};

}  // namespace Mirlec::Json
