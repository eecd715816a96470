// platform/flat_map.h
#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/fault.h"

namespace norve::platform {

// A map kept as one sorted vector of (key, value) pairs: one heap block for the whole map where
// a std::map takes one per entry. For maps filled once, mostly in key order, and then read.
// Iteration is in ascending key order, as a std::map's.
template <class K, class V>
class FlatMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(std::size_t n) { items_.reserve(n); }

    const_iterator find(const K& key) const {
        const auto it = lower(key);
        return it != items_.end() && !(key < it->first) ? const_iterator(it) : items_.end();
    }
    bool contains(const K& key) const { return find(key) != end(); }
    const V& at(const K& key) const {
        const auto it = find(key);
        if (it == end()) throw InternalFault("a flat map holds the key asked for");
        return it->second;
    }

    // Adds the entry unless the key is present; cheap when keys come in ascending order.
    std::pair<const_iterator, bool> emplace(const K& key, V value) {
        if (items_.empty() || items_.back().first < key) {
            items_.emplace_back(key, std::move(value));
            return {std::prev(items_.end()), true};
        }
        const auto it = lower(key);
        if (it != items_.end() && !(key < it->first)) return {it, false};
        return {items_.insert(it, value_type(key, std::move(value))), true};
    }
    // As `emplace`; the position is not needed (kept for the std::map spelling).
    const_iterator emplace_hint(const_iterator, const K& key, V value) { return emplace(key, std::move(value)).first; }
    void insert_or_assign(const K& key, V value) {
        const auto it = lower(key);
        if (it != items_.end() && !(key < it->first)) it->second = std::move(value);
        else items_.insert(it, value_type(key, std::move(value)));
    }

    friend bool operator==(const FlatMap&, const FlatMap&) = default;

private:
    typename std::vector<value_type>::iterator lower(const K& key) {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& e, const K& k) { return e.first < k; });
    }
    typename std::vector<value_type>::const_iterator lower(const K& key) const {
        return std::lower_bound(items_.begin(), items_.end(), key,
                                [](const value_type& e, const K& k) { return e.first < k; });
    }

    std::vector<value_type> items_;
};

}  // namespace norve::platform
