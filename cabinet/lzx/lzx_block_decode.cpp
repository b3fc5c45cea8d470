// The hot loops: verbatim and aligned-offset symbols into the window, and uncompressed bytes.
// Each compressed loop exists twice: one keeps the mirror after the window's end up to date and
// runs while the window position is below kMirrorBytes; the other skips that work.
#include <cstring>

#include "cabinet/lzx/lzx_state.h"

namespace lzx {

namespace {

// Copies a match whose destination lies at or above kMirrorBytes, so the mirror is only read.
inline void CopyMatch(uint8_t* window, uint32_t windowSize, uint32_t pos, uint32_t distance, uint32_t length) {
    uint8_t* dst = window + pos;
    // With the mirror the source is contiguous even when it wraps past the window's end.
    const uint8_t* src = distance <= pos ? dst - distance : dst + (windowSize - distance);
    if (src > dst || distance >= 8) {
        // Words are loaded before they are stored, so a source ahead of the destination, or at
        // least 8 bytes behind it, gives the byte-by-byte result.
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) {
            uint64_t word;
            std::memcpy(&word, src + i, 8);
            std::memcpy(dst + i, &word, 8);
        }
        for (; i < length; ++i) dst[i] = src[i];
    } else if (distance == 1) {
        std::memset(dst, src[0], length);
    } else {
        for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
    }
}

// Byte by byte with every index reduced, writing the mirror for positions below kMirrorBytes.
inline void CopyMatchMirrored(uint8_t* window, uint32_t windowSize, uint32_t mask, uint32_t pos,
                              uint32_t distance, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i, ++pos) {
        const uint8_t byte = window[(pos - distance) & mask];
        window[pos] = byte;
        if (pos < kMirrorBytes) window[windowSize + pos] = byte;
    }
}

template <bool kAligned, bool kMirror>
bool DecodeSymbols(State& state, uint32_t& position, uint32_t stop, uint32_t end) {
    BitReader reader = state.reader;
    uint8_t* const window = state.window;
    const uint32_t windowSize = state.windowSize;
    const uint32_t mask = state.windowMask;
    const uint64_t dataEnd = reader.size;
    uint32_t r0 = state.r0, r1 = state.r1, r2 = state.r2;
    uint32_t pos = position;
    bool ok = true;

    while (pos < stop) {
        if (reader.bitCount < 32) reader.Refill();
        const uint32_t symbol = DecodeSymbol(state.mainTable, reader);
        // A symbol that needs bits beyond the frame's data means the input ran out.
        if (reader.cursor > reader.size && reader.ConsumedPast(dataEnd)) [[unlikely]] {
            ok = false;
            break;
        }
        if (symbol < kLiteralCount) {
            window[pos] = static_cast<uint8_t>(symbol);
            if (kMirror && pos < kMirrorBytes) window[windowSize + pos] = static_cast<uint8_t>(symbol);
            ++pos;
            continue;
        }
        const uint32_t match = symbol - kLiteralCount;
        uint32_t length = match & 7;
        const uint32_t slot = match >> 3;
        if (length == kPrimaryLengths) length += DecodeSymbol(state.lengthTable, reader);
        length += kMinMatch;

        uint32_t offset;
        if (slot < 3) {
            if (slot == 0) {
                offset = r0;
            } else if (slot == 1) {
                offset = r1;
                r1 = r0;
                r0 = offset;
            } else {
                offset = r2;
                r2 = r0;
                r0 = offset;
            }
        } else {
            if (slot == 3) {
                offset = 1;
            } else {
                if (reader.bitCount < 24) reader.Refill();
                const uint32_t extra = kExtraBits[slot];
                if (kAligned && extra >= 3) {
                    offset = kSlotBaseMinus2[slot] + (reader.Peek(extra - 3) << 3);
                    reader.Skip(extra - 3);
                    offset += DecodeSymbol(state.alignedTable, reader);
                } else {
                    offset = kSlotBaseMinus2[slot] + reader.Peek(extra);
                    reader.Skip(extra);
                }
            }
            r2 = r1;
            r1 = r0;
            r0 = offset;
        }

        // No match crosses the end of a block or of a frame.
        if (length > end - pos) [[unlikely]] {
            ok = false;
            break;
        }
        const uint32_t distance = offset & mask;
        if (kMirror) {
            CopyMatchMirrored(window, windowSize, mask, pos, distance, length);
        } else if (distance != 0) {
            CopyMatch(window, windowSize, pos, distance, length);
        }
        // A distance of 0 copies each byte onto itself: the window is unchanged.
        pos += length;
    }

    state.reader = reader;
    state.r0 = r0;
    state.r1 = r1;
    state.r2 = r2;
    position = pos;
    return ok;
}

template <bool kAligned>
bool DecodeBlockRun(State& state, uint32_t count) {
    uint32_t pos = state.windowPos;
    const uint32_t end = pos + count;
    if (pos < kMirrorBytes) {
        if (!DecodeSymbols<kAligned, true>(state, pos, end < kMirrorBytes ? end : kMirrorBytes, end)) return false;
    }
    return pos == end || DecodeSymbols<kAligned, false>(state, pos, end, end);
}

}  // namespace

bool DecodeCompressedRun(State& state, uint32_t count) {
    return state.blockType == kBlockAligned ? DecodeBlockRun<true>(state, count) : DecodeBlockRun<false>(state, count);
}

bool DecodeUncompressedRun(State& state, uint32_t count) {
    BitReader& reader = state.reader;
    // Raw bytes must lie within the frame's data; the look-ahead is not part of the block.
    if (reader.cursor > reader.size || count > reader.size - reader.cursor) return false;
    const uint8_t* src = reader.input + reader.cursor;
    const uint32_t pos = state.windowPos;
    std::memcpy(state.window + pos, src, count);
    if (pos < kMirrorBytes) {
        const uint32_t mirrored = kMirrorBytes - pos < count ? kMirrorBytes - pos : count;
        std::memcpy(state.window + state.windowSize + pos, src, mirrored);
    }
    reader.cursor += count;
    return true;
}

}  // namespace lzx
