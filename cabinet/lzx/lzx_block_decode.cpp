// The hot loops: verbatim and aligned-offset symbols into the window, and uncompressed bytes.
// Each compressed loop exists twice: one keeps the mirror after the window's end up to date and
// runs while the window position is below kMirrorBytes; the other skips that work.
#include <cstring>

#include "cabinet/lzx/lzx_state.h"

namespace lzx {

namespace {

inline void Copy8(uint8_t* dst, const uint8_t* src) {
    uint64_t word;
    std::memcpy(&word, src, 8);
    std::memcpy(dst, &word, 8);
}

// Copies length bytes (8 or more) in 8-byte words, loaded before stored; the last word may
// overlap the one before it. Gives the byte-by-byte result when the source lies at least 8 bytes
// behind the destination.
inline void CopyWords(uint8_t* dst, const uint8_t* src, uint32_t length) {
    uint32_t i = 0;
    for (; i + 8 < length; i += 8) Copy8(dst + i, src + i);
    Copy8(dst + length - 8, src + length - 8);
}

// Copies a match whose destination lies at or above kMirrorBytes, so the mirror is only read.
// Nothing is written outside the match: bytes just past it are history that later matches may use.
inline void CopyMatch(uint8_t* window, uint32_t windowSize, uint32_t pos, uint32_t distance, uint32_t length) {
    uint8_t* dst = window + pos;
    if (distance > pos) {
        // The source wraps: thanks to the mirror it is contiguous, and it lies ahead of the
        // destination, so a forward byte copy reads only bytes not yet written.
        const uint8_t* src = dst + (windowSize - distance);
        for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        return;
    }
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
        if (length >= 8) {
            CopyWords(dst, src, length);
        } else if (length >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + length - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + length - 4, &tail, 4);
        } else {
            for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];
        }
    } else if (distance == 1) {
        std::memset(dst, src[0], length);
    } else {
        // A short distance repeats a pattern; once a whole multiple of it of at least 8 bytes
        // exists, words can copy from that far back.
        const uint32_t period = distance * ((8 + distance - 1) / distance);
        const uint32_t head = period < length ? period : length;
        for (uint32_t i = 0; i < head; ++i) dst[i] = src[i];
        if (length > head) {
            if (length - head >= 8) {
                CopyWords(dst + head, dst + head - period, length - head);
            } else {
                for (uint32_t i = head; i < length; ++i) dst[i] = dst[i - period];
            }
        }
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
    const uint32_t mask = state.windowMask;
    uint32_t r0 = state.r0;
    uint32_t pos = position;
    bool ok = true;

    while (pos < stop) {
        if (reader.bitCount < 32) reader.Refill();
        const uint32_t symbol = DecodeSymbol(state.mainTable, reader);
        // A symbol that needs bits beyond the frame's data means the input ran out.
        if (reader.cursor > reader.size && reader.ConsumedPast(reader.size)) [[unlikely]] {
            ok = false;
            break;
        }
        if (symbol < kLiteralCount) {
            window[pos] = static_cast<uint8_t>(symbol);
            if (kMirror && pos < kMirrorBytes) window[mask + 1 + pos] = static_cast<uint8_t>(symbol);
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
            // R1 and R2 are rarely used; they stay in the state to spare registers.
            if (slot == 0) {
                offset = r0;
            } else if (slot == 1) {
                offset = state.r1;
                state.r1 = r0;
                r0 = offset;
            } else {
                offset = state.r2;
                state.r2 = r0;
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
            state.r2 = state.r1;
            state.r1 = r0;
            r0 = offset;
        }

        // No match crosses the end of a block or of a frame.
        if (length > end - pos) [[unlikely]] {
            ok = false;
            break;
        }
        const uint32_t distance = offset & mask;
        if (kMirror) {
            CopyMatchMirrored(window, mask + 1, mask, pos, distance, length);
        } else if (distance != 0) {
            CopyMatch(window, mask + 1, pos, distance, length);
        }
        // A distance of 0 copies each byte onto itself: the window is unchanged.
        pos += length;
    }

    state.reader = reader;
    state.r0 = r0;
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
