// The Deflate block decoder. Bits are kept in a 64-bit buffer refilled eight bytes at a time
// where the input allows, so one refill covers a whole length/distance pair.
#include "cabinet/mszip/inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mszip {

namespace {

class BitReader {
public:
    BitReader(const uint8_t* input, uint32_t size) : input_(input), size_(size) {}

    // Makes at least 56 bits available.
    inline void Refill() {
        if (pos_ + 8 <= size_) {
            bits_ |= Load64(input_ + pos_) << count_;
            pos_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            while (count_ < 56) {
                const uint64_t byte = pos_ < size_ ? input_[pos_] : 0;
                ++pos_;
                bits_ |= byte << count_;
                count_ += 8;
            }
        }
    }
    inline uint32_t Peek(uint32_t n) const { return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1)); }
    inline void Drop(uint32_t n) {
        bits_ >>= n;
        count_ -= n;
    }
    inline uint32_t Take(uint32_t n) {
        const uint32_t value = Peek(n);
        Drop(n);
        return value;
    }
    inline uint32_t Count() const { return count_; }

    // Gives back the whole bytes still buffered and returns the input offset of the next byte,
    // which lies past the end when zero bits were made up.
    uint32_t AlignToByte() {
        Drop(count_ & 7);
        pos_ -= count_ >> 3;
        bits_ = 0;
        count_ = 0;
        return pos_;
    }
    void Skip(uint32_t bytes) { pos_ += bytes; }

private:
    static inline uint64_t Load64(const uint8_t* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        return v;
    }

    const uint8_t* input_;
    uint32_t size_;
    uint32_t pos_ = 0;
    uint64_t bits_ = 0;
    uint32_t count_ = 0;
};

// Looks up the next symbol of `table` (root width rootBits) and drops its bits.
template <uint32_t rootBits>
inline TableEntry Decode(BitReader& in, const TableEntry* table) {
    TableEntry e = table[in.Peek(rootBits)];
    if (EntryFlags(e) & kEntrySubtable) {
        in.Drop(rootBits);
        e = table[EntryValue(e) + in.Peek(EntryFlags(e) & kEntryCountMask)];
    }
    in.Drop(EntryBits(e));
    return e;
}

// Copies a match byte by byte in effect: the source may lie in the previous block's part of the
// buffer (at or above pos), wraps from the buffer's end to its start, and may overlap the output.
inline void CopyMatch(uint8_t* out, uint32_t pos, uint32_t distance, uint32_t length, uint32_t historySize) {
    uint32_t src = distance <= pos ? pos - distance : pos + historySize - distance;
    while (src >= pos && length > 0) {
        // Reading ahead of the output: no byte is read after it is written.
        const uint32_t n = std::min(length, historySize - src);
        std::memmove(out + pos, out + src, n);
        pos += n;
        length -= n;
        src += n;
        if (src == historySize) src = 0;
    }
    if (length == 0) return;
    const uint32_t gap = pos - src;
    if (gap >= 8 && pos + length + 8 <= historySize) {
        // Eight bytes at a time; the bytes the last step writes past the match still hold history
        // of the previous block, so they are put back.
        uint8_t* const end = out + pos + length;
        uint8_t saved[8];
        std::memcpy(saved, end, 8);
        for (uint32_t i = 0; i < length; i += 8) std::memcpy(out + pos + i, out + src + i, 8);
        std::memcpy(end, saved, 8);
    } else if (gap >= length) {
        if (length <= 16) {
            for (uint32_t i = 0; i < length; ++i) out[pos + i] = out[src + i];
        } else {
            std::memcpy(out + pos, out + src, length);
        }
    } else if (gap == 1) {
        std::memset(out + pos, out[src], length);
    } else {
        // Each round copies the whole repeated pattern written so far, doubling it.
        while (length > 0) {
            const uint32_t n = std::min(length, pos - src);
            std::memcpy(out + pos, out + src, n);
            pos += n;
            length -= n;
        }
    }
}

struct Output {
    uint8_t* data;
    uint32_t pos;
    uint32_t room;
    uint32_t historySize;
};

// Decodes symbols until end of block or a full output. False on an invalid code or distance.
bool DecodeCompressed(BitReader& reader, const TableEntry* litLen, const TableEntry* distance, Output& out) {
    // Local copies: stores through the byte pointer could otherwise alias them and force reloads.
    BitReader in = reader;
    uint8_t* const data = out.data;
    uint32_t pos = out.pos;
    const uint32_t room = out.room;
    const uint32_t historySize = out.historySize;
    bool ok = true;
    in.Refill();
    // The next entry is looked up as soon as its bits are known, so the load overlaps the work
    // on the current symbol.
    TableEntry e = litLen[in.Peek(kLitLenRootBits)];
    while (pos < room) {
        uint32_t flags = EntryFlags(e);
        if (flags & kEntryLiteral) {
            in.Drop(EntryBits(e));
            data[pos++] = static_cast<uint8_t>(EntryValue(e));
            if (in.Count() < kMaxCodeLength) in.Refill();
            e = litLen[in.Peek(kLitLenRootBits)];
            continue;
        }
        // A length and its distance take at most 48 bits.
        if (in.Count() < 48) in.Refill();
        if (flags & kEntrySubtable) {
            in.Drop(kLitLenRootBits);
            e = litLen[EntryValue(e) + in.Peek(flags & kEntryCountMask)];
            flags = EntryFlags(e);
            if (flags & kEntryLiteral) {
                in.Drop(EntryBits(e));
                data[pos++] = static_cast<uint8_t>(EntryValue(e));
                in.Refill();
                e = litLen[in.Peek(kLitLenRootBits)];
                continue;
            }
        }
        in.Drop(EntryBits(e));
        if (flags & kEntryEndOfBlock) break;
        if (flags & kEntryInvalid) {
            ok = false;
            break;
        }
        const uint32_t length = EntryValue(e) + in.Take(flags & kEntryCountMask);
        const TableEntry d = Decode<kDistanceRootBits>(in, distance);
        flags = EntryFlags(d);
        if (flags & kEntryInvalid) {
            ok = false;
            break;
        }
        const uint32_t dist = EntryValue(d) + in.Take(flags & kEntryCountMask);
        if (dist > historySize) {
            ok = false;
            break;
        }
        const uint32_t n = std::min(length, room - pos);
        CopyMatch(data, pos, dist, n, historySize);
        pos += n;
        in.Refill();
        e = litLen[in.Peek(kLitLenRootBits)];
    }
    out.pos = pos;
    reader = in;
    return ok;
}

bool CopyStored(BitReader& in, const uint8_t* input, uint32_t inputSize, Output& out) {
    const uint32_t at = in.AlignToByte();
    uint8_t header[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
        if (at + i < inputSize) header[i] = input[at + i];
    const uint16_t len = static_cast<uint16_t>(header[0] | (header[1] << 8));
    const uint16_t nlen = static_cast<uint16_t>(header[2] | (header[3] << 8));
    if (static_cast<uint16_t>(~nlen) != len) return false;
    if (at + 4 > inputSize || inputSize - (at + 4) < len) return false;
    const uint32_t n = std::min<uint32_t>(len, out.room - out.pos);
    std::memcpy(out.data + out.pos, input + at + 4, n);
    out.pos += n;
    in.Skip(4 + len);
    return true;
}

constexpr uint8_t kCodeLengthOrder[kCodeLengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

bool ReadDynamicTables(BitReader& in, DynamicTables* tables) {
    in.Refill();
    const uint32_t hlit = in.Take(5) + 257;
    const uint32_t hdist = in.Take(5) + 1;
    const uint32_t hclen = in.Take(4) + 4;
    if (hlit > 286 || hdist > 30) return false;

    // Up to 57 bits, one more than a refill guarantees.
    uint8_t codeLengthLengths[kCodeLengthSymbols] = {};
    for (uint32_t i = 0; i < hclen; ++i) {
        in.Refill();
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Take(3));
    }
    if (!BuildTable(codeLengthLengths, kCodeLengthSymbols, kCodeLengthSymbolInfo.data(),
                    {kCodeLengthRootBits, kCodeLengthTableRoom, Incomplete::Reject}, tables->codeLength))
        return false;

    uint8_t lengths[286 + 30];
    const uint32_t total = hlit + hdist;
    uint32_t n = 0;
    while (n < total) {
        in.Refill();
        const TableEntry e = Decode<kCodeLengthRootBits>(in, tables->codeLength);
        if (EntryFlags(e) & kEntryInvalid) return false;
        const uint32_t symbol = EntryValue(e);
        if (symbol < 16) {
            lengths[n++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        uint32_t repeat;
        if (symbol == 16) {
            value = n > 0 ? lengths[n - 1] : 0;
            repeat = 3 + in.Take(2);
        } else if (symbol == 17) {
            repeat = 3 + in.Take(3);
        } else {
            repeat = 11 + in.Take(7);
        }
        if (n + repeat > total) return false;
        std::memset(lengths + n, value, repeat);
        n += repeat;
    }
    return BuildTable(lengths, hlit, kLitLenSymbolInfo.data(), {kLitLenRootBits, kLitLenTableRoom, Incomplete::Reject},
                      tables->litLen) &&
           BuildTable(lengths + hlit, hdist, kDistanceSymbolInfo.data(),
                      {kDistanceRootBits, kDistanceTableRoom, Incomplete::AcceptEmptyToo}, tables->distance);
}

}  // namespace

void BuildFixedTables(FixedTables* fixed) {
    uint8_t lengths[kLitLenSymbols];
    for (uint32_t s = 0; s < kLitLenSymbols; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    BuildTable(lengths, kLitLenSymbols, kLitLenSymbolInfo.data(),
               {kLitLenRootBits, 1u << kLitLenRootBits, Incomplete::Reject}, fixed->litLen);
    uint8_t distanceLengths[kDistanceSymbols];
    std::memset(distanceLengths, 5, sizeof distanceLengths);
    BuildTable(distanceLengths, 30, kDistanceSymbolInfo.data(),
               {kDistanceRootBits, 1u << kDistanceRootBits, Incomplete::Accept}, fixed->distance);
}

bool InflateBlocks(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t room, uint32_t historySize,
                   const FixedTables& fixed, DynamicTables* dynamic, uint32_t* produced) {
    BitReader in(input, inputSize);
    Output out{output, 0, room, historySize};
    bool final = false;
    while (!final && out.pos < out.room) {
        in.Refill();
        final = in.Take(1) != 0;
        bool ok = false;
        switch (in.Take(2)) {
        case 0:
            ok = CopyStored(in, input, inputSize, out);
            break;
        case 1:
            ok = DecodeCompressed(in, fixed.litLen, fixed.distance, out);
            break;
        case 2:
            ok = ReadDynamicTables(in, dynamic) && DecodeCompressed(in, dynamic->litLen, dynamic->distance, out);
            break;
        default:
            break;
        }
        if (!ok) return false;
    }
    *produced = out.pos;
    return true;
}

}  // namespace mszip
