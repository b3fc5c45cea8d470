// The hash map behind both of the request's maps: 17 buckets that never grow, h = h * 33 + signed
// byte. Iteration visits buckets 0 to 16 and, within a bucket, the most recently inserted key
// first; replacing a value keeps its place. Keys compare byte for byte. Lookups stay constant
// time however many keys a hostile form sends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMapBuckets = 17;

std::size_t BucketOf(std::string_view key);

class VariableMap {
public:
    VariableMap() { newestInBucket_.fill(kNoEntry); }
    VariableMap(const VariableMap&) = delete;
    VariableMap& operator=(const VariableMap&) = delete;

    // The value stored under the key, or nullptr when the key is absent. The pointer stays valid
    // as long as the map.
    const std::string* Find(std::string_view key) const;
    std::string* Find(std::string_view key);
    void Set(std::string_view key, std::string_view value);
    std::size_t Size() const { return entries_.size(); }

    // Calls visit(name, value) for every entry in iteration order.
    template <typename Visitor>
    void ForEach(Visitor&& visit) const {
        for (std::uint32_t newest : newestInBucket_) {
            for (std::uint32_t i = newest; i != kNoEntry; i = entries_[i].olderInBucket) {
                visit(std::string_view(entries_[i].name), std::string_view(entries_[i].value));
            }
        }
    }

private:
    static constexpr std::uint32_t kNoEntry = UINT32_MAX;

    struct Entry {
        std::string name;
        std::string value;
        std::uint32_t olderInBucket;  // the entry inserted before it into its bucket, or kNoEntry
    };

    // The slot of the index that holds the key, or the free slot where it would go.
    std::size_t SlotOf(std::string_view key) const;
    // Doubles the index and places every entry again.
    void GrowIndex();

    std::deque<Entry> entries_;  // in insertion order; stable addresses for the pointers Find hands out
    std::array<std::uint32_t, kMapBuckets> newestInBucket_;
    // Open addressing with linear probing, at most half full: a slot holds an entry's number + 1,
    // or 0 when it is free.
    std::vector<std::uint32_t> index_;
};
