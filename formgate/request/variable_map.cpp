/*
 * Keeps two structures over one list of entries: a chain per bucket, which fixes the order of
 * iteration, and an index with a hash of its own, which serves lookups. Set updates both, and
 * entries are never removed, so their numbers stay valid.
 */
#include "formgate/request/variable_map.h"

#include <functional>

namespace {

constexpr std::size_t kFirstIndexSize = 32;

}  // namespace

std::size_t BucketOf(std::string_view key) {
    // For the key "ab", h is 97 * 33 + 98 = 3299, which falls in bucket 1.
    uint32_t h = 0;
    for (char c : key) {
        h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h % kMapBuckets;
}

std::size_t VariableMap::SlotOf(std::string_view key) const {
    const std::size_t mask = index_.size() - 1;
    // The mask needs an index size that is a power of two, and the probe ends because free slots
    // always remain.
    for (std::size_t slot = std::hash<std::string_view>{}(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = index_[slot];
        if (held == 0 || entries_[held - 1].name == key) return slot;
    }
}

void VariableMap::GrowIndex() {
    index_.assign(index_.empty() ? kFirstIndexSize : index_.size() * 2, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[SlotOf(entries_[i].name)] = static_cast<std::uint32_t>(i + 1);
}

const std::string* VariableMap::Find(std::string_view key) const {
    if (index_.empty()) return nullptr;
    const std::uint32_t held = index_[SlotOf(key)];
    return held == 0 ? nullptr : &entries_[held - 1].value;
}

std::string* VariableMap::Find(std::string_view key) {
    return const_cast<std::string*>(static_cast<const VariableMap&>(*this).Find(key));
}

void VariableMap::Set(std::string_view key, std::string_view value) {
    if (std::string* existing = Find(key)) {
        existing->assign(value);
        return;
    }
    // The 17th key makes 34 > 32, so 32 slots become 64 before it is added.
    if ((entries_.size() + 1) * 2 > index_.size()) GrowIndex();
    const auto number = static_cast<std::uint32_t>(entries_.size());
    const std::size_t bucket = BucketOf(key);
    entries_.push_back(Entry{std::string(key), std::string(value), newestInBucket_[bucket]});
    newestInBucket_[bucket] = number;
    index_[SlotOf(key)] = number + 1;
}
