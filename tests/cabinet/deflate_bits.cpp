// Hand-made Deflate streams.
#include "tests/cabinet/deflate_bits.h"

#include <algorithm>

namespace cabtest {

// A used_ of 0 means that no byte is open, so a zero byte is added first. Header(true, 1) on an
// empty stream sends 1, 1, 0 and gives 0x03.
DeflateBits& DeflateBits::Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << used_);
        used_ = (used_ + 1) % 8;
    }
    return *this;
}

DeflateBits& DeflateBits::Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
    return *this;
}

// The four ranges of the fixed code: 'A' (65) is 0x71 in 8 bits, 256 is 0 in 7 bits.
DeflateBits& DeflateBits::FixedSymbol(int symbol) {
    if (symbol < 144) return Code(0x30 + symbol, 8);
    if (symbol < 256) return Code(0x190 + (symbol - 144), 9);
    if (symbol < 280) return Code(symbol - 256, 7);
    return Code(0xC0 + (symbol - 280), 8);
}

std::vector<uint8_t> DeflateBits::Finish() const {
    std::vector<uint8_t> out(2 + bytes_.size());
    out[0] = 'C';
    out[1] = 'K';
    std::copy(bytes_.begin(), bytes_.end(), out.begin() + 2);
    return out;
}

// The map yields symbols in ascending order, as canonical codes of equal length require. Lengths
// 1, 2, 2 give the codes 0, 10, 11.
std::map<int, uint32_t> CanonicalCodes(const std::map<int, int>& lengths) {
    std::map<int, uint32_t> codes;
    uint32_t code = 0;
    for (int len = 1; len <= 15; ++len) {
        for (const auto& [symbol, l] : lengths)
            if (l == len) codes[symbol] = code++;
        code <<= 1;
    }
    return codes;
}

}  // namespace cabtest
