/*
 * Turns a range of code lengths into pre-tree symbols, then builds a pre-tree from their
 * frequencies and writes it ahead of them. One PreSymbol list serves both the counting and the
 * writing, so the codes fit exactly what is sent.
 */
#include "tools/lzx_encoder/tree_writer.h"

#include <algorithm>

#include "cabinet/lzx/lzx_slots.h"
#include "tools/lzx_encoder/code_lengths.h"

namespace lzxenc {

namespace {

struct PreSymbol {
    uint8_t symbol;
    uint8_t extraBits;
    uint8_t extra;
    int8_t delta;  // the symbol that follows 19, else -1
};

// The decoder subtracts this modulo 17; adding 17 first keeps the value from going negative.
// Previous 5 and length 7 give 15, and 5 - 15 + 17 is 7 again.
uint8_t Delta(uint8_t previous, uint8_t length) { return static_cast<uint8_t>((previous + 17 - length) % 17); }

// Splits runs greedily: 60 zeros become symbol 18 for 51 and symbol 17 for 9, while 53 zeros leave
// two that are sent one by one.
std::vector<PreSymbol> PreSymbols(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& previous,
                                  uint32_t first, uint32_t last) {
    std::vector<PreSymbol> out;
    for (uint32_t i = first; i < last;) {
        uint32_t same = 1;
        while (i + same < last && lengths[i + same] == lengths[i]) ++same;
        if (lengths[i] == 0 && same >= 20) {
            const uint32_t run = std::min<uint32_t>(same, 51);
            // Five extra bits hold run - 20, so one symbol covers 20 to 51 zeros.
            out.push_back({18, 5, static_cast<uint8_t>(run - 20), -1});
            i += run;
        } else if (lengths[i] == 0 && same >= 4) {
            const uint32_t run = std::min<uint32_t>(same, 19);
            out.push_back({17, 4, static_cast<uint8_t>(run - 4), -1});
            i += run;
        } else if (same >= 4) {
            // Every length of the run takes the value computed from the first one's previous length.
            const uint32_t run = std::min<uint32_t>(same, 5);
            out.push_back({19, 1, static_cast<uint8_t>(run - 4), static_cast<int8_t>(Delta(previous[i], lengths[i]))});
            i += run;
        } else {
            out.push_back({Delta(previous[i], lengths[i]), 0, 0, -1});
            ++i;
        }
    }
    return out;
}

}  // namespace

void WriteLengths(BitWriter& writer, const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& previous,
                  uint32_t first, uint32_t last) {
    const std::vector<PreSymbol> symbols = PreSymbols(lengths, previous, first, last);
    std::vector<uint32_t> frequencies(lzx::kPreTreeSymbols, 0);
    for (const PreSymbol& s : symbols) {
        ++frequencies[s.symbol];
        // The value after a 19 goes through the same pre-tree, so it must be counted too, or it
        // could end up without a code.
        if (s.delta >= 0) ++frequencies[static_cast<uint32_t>(s.delta)];
    }
    const std::vector<uint8_t> preLengths = BuildCodeLengths(frequencies, 15);  // 4-bit length fields
    const std::vector<uint32_t> preCodes = CanonicalCodes(preLengths);
    for (uint8_t length : preLengths) writer.Put(length, 4);
    for (const PreSymbol& s : symbols) {
        writer.Put(preCodes[s.symbol], preLengths[s.symbol]);
        writer.Put(s.extra, s.extraBits);
        if (s.delta >= 0) writer.Put(preCodes[static_cast<uint32_t>(s.delta)], preLengths[static_cast<uint32_t>(s.delta)]);
    }
}

}  // namespace lzxenc
