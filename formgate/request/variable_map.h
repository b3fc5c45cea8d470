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
#include <unordered_map>
#include <vector>

inline constexpr std::size_t kMapBuckets = 17;

std::size_t BucketOf(std::string_view key);

class VariableMap {
public:
    VariableMap() = default;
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
        for (const auto& bucket : buckets_) {
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
                const Entry& entry = entries_[*it];
                visit(std::string_view(entry.name), std::string_view(entry.value));
            }
        }
    }

private:
    struct Entry {
        std::string name;
        std::string value;
    };
    std::deque<Entry> entries_;  // stable addresses, so the index may point into the names
    std::array<std::vector<std::size_t>, kMapBuckets> buckets_;  // oldest first
    std::unordered_map<std::string_view, std::size_t> index_;
};
