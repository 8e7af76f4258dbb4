/*
 * Maps non-empty string keys to values. buckets_ holds each chain's head slot index and slots_
 * holds entries linked by nextItem, where index 0 means "none", so slot 0 is never used. Unused
 * slots form a free list through the same nextItem field, topped up in chunks by Grow, so adding
 * and removing only relink indexes. In case-ignoring mode keys are upper-cased before hashing and
 * stored that way, which is why the mode can change only while the table is empty.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextForms.h"
#include "base/ZepError.h"

// The program's associative container: string keys to values, separate
// chaining with the chains kept as indexes into one growable slot array, so
// entries are never allocated one by one. Enumeration order is bucket order,
// then the order in which keys reached their bucket; the configuration file
// follows it.
template <typename V>
class HashTable {
public:
    // 1024 buckets, 2048 initial slots, and growth by 1024 slots.
    HashTable() { SetSize(1024, 2048, 1024); }

    bool IgnoreCase() const { return ignoreCase_; }
    void SetIgnoreCase(bool value) {
        // Entries already stored under case-sensitive keys would not be found after the switch.
        if (count_ != 0) throw ZepError(ZepErrors::HashTableMisuse, "The Hash Table isn't empty");
        ignoreCase_ = value;
    }

    // Re-creates the table empty; list and chunk sizes below 1 keep the current value.
    void SetSize(std::int32_t hashSize, std::int32_t listSize, std::int32_t chunkSize) {
        // At least one bucket, so the modulo in Locate never divides by zero.
        if (hashSize < 1) hashSize = 1;
        hashSize_ = hashSize;
        if (listSize >= 1) listSize_ = listSize;
        if (chunkSize >= 1) chunkSize_ = chunkSize;
        count_ = 0;
        freeSlot_ = 0;
        // All buckets point to 0, meaning empty chains. Slot 0 is reinstated as the placeholder
        // before Grow pre-links listSize_ free slots.
        buckets_.assign(static_cast<size_t>(hashSize_), 0);
        slots_.clear();
        slots_.resize(1);
        Grow(listSize_);
    }

    bool Exists(std::string_view key) const { return Find(key).slot != 0; }

    void Add(std::string_view key, V value) {
        const Place p = FindOrCreate(key);
        // A duplicate is found rather than created, so the table is left unchanged before the
        // throw.
        if (!p.created)
            throw ZepError(ZepErrors::DuplicateKey,
                           "This key is already associated with an element of this collection");
        slots_[static_cast<size_t>(p.slot)].value = std::move(value);
    }

    // The value, or a default-constructed value when the key is missing (the
    // key is not added).
    V item(std::string_view key) const {
        const Place p = Find(key);
        // Returns a copy, and a missing key neither throws nor inserts.
        return p.slot ? slots_[static_cast<size_t>(p.slot)].value : V{};
    }
    const V* find(std::string_view key) const {
        const Place p = Find(key);
        return p.slot ? &slots_[static_cast<size_t>(p.slot)].value : nullptr;
    }
    V* find(std::string_view key) {
        const Place p = Find(key);
        return p.slot ? &slots_[static_cast<size_t>(p.slot)].value : nullptr;
    }
    // Stores the value, adding the key when it is missing.
    void setItem(std::string_view key, V value) {
        const Place p = FindOrCreate(key);
        slots_[static_cast<size_t>(p.slot)].value = std::move(value);
    }

    void Remove(std::string_view key) {
        const Place p = Find(key);
        // Unlike item, removing a missing key throws.
        if (!p.slot) throw ZepError(ZepErrors::InvalidArgument, "Invalid procedure call or argument");
        Slot& s = slots_[static_cast<size_t>(p.slot)];
        // The predecessor, or the bucket head when the slot is first in its chain, skips the
        // removed slot. The slot then heads the free list and keeps its old key and value until
        // FindOrCreate overwrites them.
        if (p.previous)
            slots_[static_cast<size_t>(p.previous)].nextItem = s.nextItem;
        else
            buckets_[static_cast<size_t>(p.bucket)] = s.nextItem;
        s.nextItem = freeSlot_;
        freeSlot_ = p.slot;
        --count_;
    }

    // Empties the table and shrinks the slots back to listSize_, dropping any capacity grown
    // since.
    void RemoveAll() { SetSize(hashSize_, listSize_, chunkSize_); }

    std::int32_t Count() const { return count_; }
    std::int32_t HashSize() const { return hashSize_; }
    std::int32_t ListSize() const { return listSize_; }
    std::int32_t ChunkSize() const { return chunkSize_; }
    // Number of usable slots (entries plus free ones).
    std::int32_t Capacity() const { return static_cast<std::int32_t>(slots_.size()) - 1; }

    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        out.reserve(static_cast<size_t>(count_));
        forEach([&](const std::string& k, const V&) { out.push_back(k); });
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        out.reserve(static_cast<size_t>(count_));
        forEach([&](const std::string&, const V& v) { out.push_back(v); });
        return out;
    }
    // Visits every entry in enumeration order.
    template <typename F>
    void forEach(F&& f) const {
        // The outer loop walks buckets by index and the inner loop follows each chain. Free slots
        // are never reached because no bucket links to them.
        for (std::int32_t head : buckets_) {
            for (std::int32_t i = head; i != 0; i = slots_[static_cast<size_t>(i)].nextItem) {
                f(slots_[static_cast<size_t>(i)].key, slots_[static_cast<size_t>(i)].value);
            }
        }
    }

    // XOR of the key's bytes read as little-endian signed 32-bit words.
    static std::int32_t HashValue(std::string_view key) {
        // Example: for "ABCDE" the words are 0x44434241 and 0x45, giving 0x44434204. The signed
        // cast can give a negative hash, which Locate corrects.
        std::uint32_t h = 0;
        for (size_t i = 0; i < key.size(); i += 4) {
            std::uint32_t word = 0;
            for (size_t j = 0; j < 4 && i + j < key.size(); ++j) {
                word |= static_cast<std::uint32_t>(static_cast<unsigned char>(key[i + j])) << (8 * j);
            }
            h ^= word;
        }
        return static_cast<std::int32_t>(h);
    }

private:
    struct Slot {
        std::string key;
        V value{};
        std::int32_t nextItem = 0;
    };
    struct Place {
        std::int32_t slot = 0;
        std::int32_t bucket = 0;
        std::int32_t previous = 0;
        bool created = false;
    };

    // The n new slots are chained in order, and the last one links to the old free head, so new
    // slots are handed out first. n must be at least 1.
    void Grow(std::int32_t n) {
        const std::int32_t first = static_cast<std::int32_t>(slots_.size());
        slots_.resize(slots_.size() + static_cast<size_t>(n));
        for (std::int32_t i = first; i < first + n - 1; ++i) slots_[static_cast<size_t>(i)].nextItem = i + 1;
        slots_[static_cast<size_t>(first + n - 1)].nextItem = freeSlot_;
        freeSlot_ = first;
    }

    // Grows only when the free list is empty. The count is raised here, so every caller of this
    // method adds an entry.
    std::int32_t TakeFreeSlot() {
        if (freeSlot_ == 0) Grow(chunkSize_);
        const std::int32_t s = freeSlot_;
        freeSlot_ = slots_[static_cast<size_t>(s)].nextItem;
        slots_[static_cast<size_t>(s)].nextItem = 0;
        ++count_;
        return s;
    }

    // An empty key always throws. The normalized key is passed back so FindOrCreate stores the
    // upper-cased form without converting again. On a miss, `previous` is the chain's last slot,
    // so new keys are appended and a chain keeps insertion order.
    Place Locate(std::string_view key, std::string& normalized) const {
        if (key.empty()) throw ZepError(ZepErrors::HashTableMisuse, "Invalid key");
        std::string_view k = key;
        if (ignoreCase_) {
            normalized = TextForms::Upper(key);
            k = normalized;
        }
        Place p;
        // The % of a negative hash is negative, so hashSize_ is added to bring the bucket into
        // range.
        std::int32_t b = HashValue(k) % hashSize_;
        if (b < 0) b += hashSize_;
        p.bucket = b;
        for (std::int32_t i = buckets_[static_cast<size_t>(b)]; i != 0; i = slots_[static_cast<size_t>(i)].nextItem) {
            if (slots_[static_cast<size_t>(i)].key == k) {
                p.slot = i;
                return p;
            }
            p.previous = i;
        }
        return p;
    }

    Place Find(std::string_view key) const {
        std::string normalized;
        return Locate(key, normalized);
    }

    Place FindOrCreate(std::string_view key) {
        std::string normalized;
        Place p = Locate(key, normalized);
        if (p.slot) return p;
        const std::int32_t s = TakeFreeSlot();
        Slot& slot = slots_[static_cast<size_t>(s)];
        slot.key = ignoreCase_ ? normalized : std::string(key);
        // A reused slot may still hold a removed entry's value, so it is reset before linking.
        slot.value = V{};
        if (p.previous)
            slots_[static_cast<size_t>(p.previous)].nextItem = s;
        else
            buckets_[static_cast<size_t>(p.bucket)] = s;
        p.slot = s;
        p.created = true;
        return p;
    }

    std::vector<std::int32_t> buckets_;
    std::vector<Slot> slots_;
    std::int32_t freeSlot_ = 0;
    std::int32_t hashSize_ = 0;
    std::int32_t listSize_ = 0;
    std::int32_t chunkSize_ = 0;
    std::int32_t count_ = 0;
    bool ignoreCase_ = false;
};
