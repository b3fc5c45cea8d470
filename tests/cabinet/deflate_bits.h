// Builds Deflate bit streams by hand for decoder tests: plain bit fields (least significant bit
// first), Huffman codes (most significant bit first), the fixed codes, and canonical codes for
// given code lengths. Finish() prefixes the MSZIP signature "CK".
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace cabtest {

class DeflateBits {
public:
    DeflateBits& Bits(uint32_t value, int count);
    DeflateBits& Code(uint32_t code, int length);
    // A literal/length symbol (0-287) and a distance code (0-31) of the fixed codes.
    DeflateBits& FixedSymbol(int symbol);
    DeflateBits& FixedDistance(int code) { return Code(static_cast<uint32_t>(code), 5); }
    // A block header: final bit and two-bit type.
    DeflateBits& Header(bool final, int type) { return Bits(final ? 1 : 0, 1).Bits(static_cast<uint32_t>(type), 2); }
    // "CK" and the stream, padded to a whole byte.
    std::vector<uint8_t> Finish() const;

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;  // bits used in the last byte
};

// symbol -> canonical code for the given code lengths (symbol -> length).
std::map<int, uint32_t> CanonicalCodes(const std::map<int, int>& lengths);

}  // namespace cabtest
