#pragma once

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.hpp"

namespace GS {

// The host's dynamic array: elements by value, in order, with a 32-bit count.
template <typename T>
class Array {
public:
    // Assumed: arrays of records and identifiers.
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Array() = default;

    // Assumed: arrays of records and identifiers.
    Array(std::initializer_list<T> items) : items_(items) {}
    explicit Array(std::vector<T> items) : items_(std::move(items)) {}

    // Assumed: arrays of records and identifiers.
    USize GetSize() const { return static_cast<USize>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    void Clear() { items_.clear(); }
    void SetSize(USize size) { items_.resize(size); }
    // Room for this many elements without growing again; never shrinks.
    void SetCapacity(USize capacity) { items_.reserve(capacity); }

    // Assumed: arrays of records and identifiers.
    void Push(const T& item) { items_.push_back(item); }
    void Push(T&& item) { items_.push_back(std::move(item)); }
    template <typename... Args>
    T& PushNew(Args&&... args) {
        return items_.emplace_back(std::forward<Args>(args)...);
    }
    T Pop() {
        T last = std::move(items_.back());
        items_.pop_back();
        return last;
    }
    void Append(const Array& other) { items_.insert(items_.end(), other.begin(), other.end()); }
    void Insert(UIndex index, const T& item) { items_.insert(items_.begin() + index, item); }
    void Delete(UIndex index) { items_.erase(items_.begin() + CheckedIndex(index)); }
    void DeleteLast() { items_.pop_back(); }

    // Assumed: arrays of records and identifiers.
    T& operator[](UIndex index) { return items_[CheckedIndex(index)]; }
    const T& operator[](UIndex index) const { return items_[CheckedIndex(index)]; }
    T& Get(UIndex index) { return (*this)[index]; }
    const T& Get(UIndex index) const { return (*this)[index]; }
    T& GetFirst() { return (*this)[0]; }
    const T& GetFirst() const { return (*this)[0]; }
    T& GetLast() { return (*this)[GetSize() - 1]; }
    const T& GetLast() const { return (*this)[GetSize() - 1]; }

    UIndex FindFirst(const T& item) const {
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? MaxUIndex : static_cast<UIndex>(it - items_.begin());
    }
    // Assumed: arrays of records and identifiers.
    bool Contains(const T& item) const { return FindFirst(item) != MaxUIndex; }
    bool DeleteFirst(const T& item) {
        const UIndex i = FindFirst(item);
        if (i == MaxUIndex) return false;
        Delete(i);
        return true;
    }

    // Assumed: arrays of records and identifiers.
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    const std::vector<T>& AsStdVector() const { return items_; }

    bool operator==(const Array& other) const { return items_ == other.items_; }
    bool operator!=(const Array& other) const { return items_ != other.items_; }

private:
    std::size_t CheckedIndex(UIndex index) const {
        if (index >= items_.size()) throw std::out_of_range("GS::Array index out of range");
        return index;
    }

    std::vector<T> items_;
};

}  // namespace GS
