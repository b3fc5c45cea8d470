/*
 * Keeps each entry once in a deque and refers to it by position from two sides: the hash index
 * answers lookups, the buckets fix the iteration order.
 */
#include "formgate/request/variable_map.h"

std::size_t BucketOf(std::string_view key) {
    uint32_t h = 0;
    for (char c : key) {
        // Bytes from 0x80 up count as negative, and the unsigned sum wraps. "ab" gives 97 * 33 +
        // 98 = 3299, bucket 1.
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h % kMapBuckets;
}

const std::string* VariableMap::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

std::string* VariableMap::Find(std::string_view key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].value;
}

void VariableMap::Set(std::string_view key, std::string_view value) {
    if (std::string* existing = Find(key)) {
        existing->assign(value);
        return;
    }
    entries_.push_back(Entry{std::string(key), std::string(value)});
    std::size_t position = entries_.size() - 1;
    buckets_[BucketOf(key)].push_back(position);
    // The key must view the stored name, as the caller's text may not last.
    index_.emplace(entries_.back().name, position);
}
