#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "GSRoot/UniString.hpp"

namespace vhost {

// A short text kept inside its owner: up to 23 bytes need no memory of their own, so an IFC
// global id (22 characters) sits in the element beside its guid. A longer text, which only a
// given id can be, goes to the heap.
class InlineText {
public:
    InlineText() = default;
    InlineText(std::string_view text) { Assign(text); }  // NOLINT: a text converts
    InlineText(const GS::UniString& text)
        : InlineText(std::string_view(text.ToUtf8())) {}  // NOLINT
    InlineText(const InlineText& other) : InlineText(other.View()) {}
    InlineText(InlineText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        size_ = other.size_;
        other.size_ = 0;
    }
    InlineText& operator=(const InlineText& other) {
        if (this != &other) {
            InlineText copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    InlineText& operator=(InlineText&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            size_ = other.size_;
            other.size_ = 0;
        }
        return *this;
    }
    ~InlineText() { Release(); }

    std::string_view View() const {
        if (size_ != kOnHeap) return {bytes_, size_};
        const Heap heap = HeapOf();
        return {heap.text, heap.size};
    }
    bool IsEmpty() const { return size_ == 0; }
    std::string ToUtf8() const { return std::string(View()); }
    GS::UniString ToUniString() const { return GS::UniString(View()); }
    operator GS::UniString() const { return ToUniString(); }  // NOLINT: reads as the host's text

    friend bool operator==(const InlineText& a, const InlineText& b) {
        return a.View() == b.View();
    }
    friend bool operator==(const InlineText& a, const GS::UniString& b) {
        return a.View() == b.ToUtf8();
    }

private:
    static constexpr std::size_t kInline = 23;
    static constexpr std::uint8_t kOnHeap = 0xFF;
    struct Heap {
        char* text;
        std::size_t size;
    };
    static_assert(sizeof(Heap) <= kInline);

    void Assign(std::string_view text) {
        if (text.empty()) return;
        if (text.size() <= kInline) {
            std::memcpy(bytes_, text.data(), text.size());
            size_ = static_cast<std::uint8_t>(text.size());
            return;
        }
        const Heap heap{new char[text.size()], text.size()};
        std::memcpy(heap.text, text.data(), text.size());
        std::memcpy(bytes_, &heap, sizeof heap);
        size_ = kOnHeap;
    }
    Heap HeapOf() const {
        Heap heap{};
        std::memcpy(&heap, bytes_, sizeof heap);
        return heap;
    }
    void Release() {
        if (size_ == kOnHeap) delete[] HeapOf().text;
        size_ = 0;
    }

    alignas(8) char bytes_[kInline] = {};
    std::uint8_t size_ = 0;
};

// An optional value kept out of its owner's memory: what few owners have (a drawing's or a
// marker's data) costs the others a pointer instead of the whole value. Reads as std::optional.
template <typename T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const OutOfLine& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other) value_ = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const std::optional<T>& value) {
        value_ = value ? std::make_unique<T>(*value) : nullptr;
        return *this;
    }
    ~OutOfLine() = default;

    bool has_value() const { return value_ != nullptr; }  // NOLINT: as std::optional
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    void reset() { value_.reset(); }  // NOLINT: as std::optional

private:
    std::unique_ptr<T> value_;
};

}  // namespace vhost
