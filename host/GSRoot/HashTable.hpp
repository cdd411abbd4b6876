#pragma once

#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

namespace GS {

// The host's hash table. Iterates its entries in insertion order.
template <typename Key, typename Value>
class HashTable {
public:
    using Entry = std::pair<Key, Value>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    USize GetSize() const { return static_cast<USize>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() {
        entries_.clear();
        index_.clear();
    }

    // Adds a new entry; answers false and changes nothing when the key is present.
    bool Add(const Key& key, const Value& value) {
        if (index_.count(key) != 0) return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, value);
        return true;
    }

    // Adds or replaces; a replaced entry keeps its place in the order.
    void Put(const Key& key, const Value& value) {
        if (Value* existing = GetPtr(key)) {
            *existing = value;
        } else {
            Add(key, value);
        }
    }

    bool ContainsKey(const Key& key) const { return index_.count(key) != 0; }

    Value& Get(const Key& key) {
        Value* v = GetPtr(key);
        if (v == nullptr) throw std::out_of_range("GS::HashTable has no such key");
        return *v;
    }
    const Value& Get(const Key& key) const { return const_cast<HashTable*>(this)->Get(key); }
    bool Get(const Key& key, Value* out) const {
        const auto it = index_.find(key);
        if (it == index_.end()) return false;
        if (out != nullptr) *out = entries_[it->second].second;
        return true;
    }
    Value* GetPtr(const Key& key) {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const Value* GetPtr(const Key& key) const { return const_cast<HashTable*>(this)->GetPtr(key); }

    bool Delete(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t pos = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [k, p] : index_) {
            if (p > pos) --p;
        }
        return true;
    }

    Array<Key> GetKeys() const {
        Array<Key> keys;
        for (const auto& e : entries_) keys.Push(e.first);
        return keys;
    }
    Array<Value> GetValues() const {
        Array<Value> values;
        for (const auto& e : entries_) values.Push(e.second);
        return values;
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<Key, std::size_t> index_;
};

}  // namespace GS
