// Reads a fuzz input front to back: single bytes, little-endian words and runs of bytes, with
// zeros and empty runs once the input is used up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }

    uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }

    uint16_t Word() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }

    std::vector<uint8_t> Bytes(std::size_t count) {
        const std::size_t take = std::min(count, size_ - std::min(pos_, size_));
        std::vector<uint8_t> bytes(data_ + pos_, data_ + pos_ + take);
        pos_ += take;
        return bytes;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};
