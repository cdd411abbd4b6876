#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

namespace GS {

// The host's hash table. Iterates its entries in insertion order. The entries sit in one array;
// an open-addressing index of their positions finds them, so a lookup reads the index slot and
// the entry itself, and nothing in between.
template <typename Key, typename Value>
class HashTable {
public:
    // Assumed: the window and marker tables.
    using Entry = std::pair<Key, Value>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // Assumed: the window and marker tables.
    USize GetSize() const { return static_cast<USize>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() {
        entries_.clear();
        slots_.clear();
    }

    // Assumed: the window and marker tables.
    // Adds a new entry; answers false and changes nothing when the key is present.
    bool Add(const Key& key, const Value& value) {
        const std::size_t hash = HashOf(key);
        if (Find(key, hash) != npos) return false;
        entries_.emplace_back(key, value);
        if (entries_.size() * 5 > slots_.size() * 4) {
            Reindex();
        } else {
            Place(entries_.size() - 1, hash);
        }
        return true;
    }

    // Assumed: the window and marker tables.
    // Adds or replaces; a replaced entry keeps its place in the order.
    void Put(const Key& key, const Value& value) {
        if (Value* existing = GetPtr(key)) {
            *existing = value;
        } else {
            Add(key, value);
        }
    }

    // Assumed: the window and marker tables.
    bool ContainsKey(const Key& key) const { return Find(key, HashOf(key)) != npos; }

    // Assumed: the window and marker tables.
    Value& Get(const Key& key) {
        Value* v = GetPtr(key);
        if (v == nullptr) throw std::out_of_range("GS::HashTable has no such key");
        return *v;
    }
    const Value& Get(const Key& key) const { return const_cast<HashTable*>(this)->Get(key); }
    bool Get(const Key& key, Value* out) const {
        const std::size_t position = Find(key, HashOf(key));
        if (position == npos) return false;
        if (out != nullptr) *out = entries_[position].second;
        return true;
    }
    // Assumed: the window and marker tables.
    Value* GetPtr(const Key& key) {
        const std::size_t position = Find(key, HashOf(key));
        return position == npos ? nullptr : &entries_[position].second;
    }
    const Value* GetPtr(const Key& key) const { return const_cast<HashTable*>(this)->GetPtr(key); }

    // Assumed: the window and marker tables.
    bool Delete(const Key& key) {
        const std::size_t position = Find(key, HashOf(key));
        if (position == npos) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
        // The entries behind it moved up one place.
        Reindex();
        return true;
    }

    // Assumed: the window and marker tables.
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

    // Assumed: the window and marker tables.
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    // An entry's position plus one (0: the slot is free) and the upper half of its key's hash.
    struct Slot {
        std::uint32_t position = 0;
        std::uint32_t fragment = 0;
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The key's hash, its bits mixed so that a weak hash (an integer's own value) spreads too.
    static std::size_t HashOf(const Key& key) {
        std::uint64_t h = static_cast<std::uint64_t>(std::hash<Key>{}(key));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }
    static std::uint32_t FragmentOf(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }

    std::size_t Find(const Key& key, std::size_t hash) const {
        if (slots_.empty()) return npos;
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t fragment = FragmentOf(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.position == 0) return npos;
            if (slot.fragment == fragment && entries_[slot.position - 1].first == key) {
                return slot.position - 1;
            }
        }
    }

    void Place(std::size_t position, std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].position != 0) i = (i + 1) & mask;
        slots_[i] = Slot{static_cast<std::uint32_t>(position + 1), FragmentOf(hash)};
    }

    // Builds the index anew, its slots at most four fifths used: a large table's index stays half
    // the size a half-used one would be, and is found in cache the more often; a probe past a
    // taken slot mostly stays in the same cache line.
    void Reindex() {
        std::size_t size = 16;
        while (size * 4 < entries_.size() * 5 + 8) size *= 2;
        slots_.assign(size, Slot{});
        for (std::size_t p = 0; p < entries_.size(); ++p) Place(p, HashOf(entries_[p].first));
    }

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

}  // namespace GS
