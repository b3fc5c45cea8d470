// Frames and block headers: the E8 header, block types and sizes, the trees sent through the
// pre-tree, the uncompressed block's realignment, and the E8 translation of each frame's output.
#include <cstring>

#include "cabinet/lzx/lzx_e8.h"
#include "cabinet/lzx/lzx_state.h"

namespace lzx {

namespace {

// Header and tree reads may use the look-ahead; a read beyond it means the input has run out.
bool NoteExhaustion(State& state) {
    // Once set, the flag stays set until ResetState, so a later call reports exhaustion even when
    // its own reads were in bounds.
    if (state.reader.ConsumedPast(static_cast<uint64_t>(state.reader.size) + kLookAheadBytes)) {
        state.inputExhausted = true;
    }
    return state.inputExhausted;
}

// Reads lengths[first..last) as differences against previous[] through a fresh pre-tree.
bool ReadLengths(State& state, uint8_t* lengths, const uint8_t* previous, uint32_t first, uint32_t last) {
    BitReader& reader = state.reader;
    uint8_t preLengths[kPreTreeSymbols];
    for (uint8_t& length : preLengths) length = static_cast<uint8_t>(reader.Read(4));
    if (NoteExhaustion(state)) return false;
    if (!BuildTable(state.preTable, preLengths, kPreTreeSymbols)) return false;

    for (uint32_t i = first; i < last;) {
        // DecodeSymbol does not refill and needs 16 bits in the buffer.
        if (reader.bitCount < 32) reader.Refill();
        uint32_t symbol = DecodeSymbol(state.preTable, reader);
        if (symbol <= 16) {
            // Adding 17 first keeps the unsigned difference from wrapping: previous 5 with symbol
            // 2 gives 3, and previous 0 with symbol 1 gives 16.
            lengths[i] = static_cast<uint8_t>((previous[i] + 17 - symbol) % 17);
            ++i;
        } else {
            uint32_t run;
            uint8_t value = 0;
            if (symbol == 17) {
                run = 4 + reader.Read(4);
            } else if (symbol == 18) {
                run = 20 + reader.Read(5);
            } else {
                run = 4 + reader.Read(1);
                if (reader.bitCount < 16) reader.Refill();
                // A symbol above 16 here is malformed; the modulus still keeps the length in 0-16.
                uint32_t delta = DecodeSymbol(state.preTable, reader);
                // The second symbol can be as high as 19, so 34 is added rather than 17: previous
                // 0 less 19 gives 15. The whole run of four or five takes this one value, derived
                // from its first position.
                value = static_cast<uint8_t>((previous[i] + 34 - delta) % 17);
            }
            // A run that passes the end of the range is cut there, not rejected: at i = 250 with
            // last = 256, a run of 20 writes six lengths.
            const uint32_t end = run < last - i ? i + run : last;
            std::memset(lengths + i, value, end - i);
            i = end;
        }
        if (NoteExhaustion(state)) return false;
    }
    return true;
}

// Each block's lengths are coded against those of the block before, so they are saved before being
// overwritten. The main tree comes in two halves, each with its own pre-tree, and its table is
// built only when both are read. The calls follow the order of the input and stop at the first
// failure, which can leave the lengths partly updated.
bool ReadTrees(State& state) {
    std::memcpy(state.mainPrevious, state.mainLengths, sizeof state.mainLengths);
    std::memcpy(state.lengthPrevious, state.lengthLengths, sizeof state.lengthLengths);
    return ReadLengths(state, state.mainLengths, state.mainPrevious, 0, kLiteralCount) &&
           ReadLengths(state, state.mainLengths, state.mainPrevious, kLiteralCount, state.mainSymbols) &&
           BuildTable(state.mainTable, state.mainLengths, state.mainSymbols) &&
           ReadLengths(state, state.lengthLengths, state.lengthPrevious, 0, kLengthSymbols) &&
           BuildTable(state.lengthTable, state.lengthLengths, kLengthSymbols);
}

// These lengths are sent directly in three bits each, with no pre-tree and no reference to an
// earlier block. None exceeds 7, so every code fits the 7-bit direct table.
bool ReadAlignedTree(State& state) {
    for (uint8_t& length : state.alignedLengths) length = static_cast<uint8_t>(state.reader.Read(3));
    if (NoteExhaustion(state)) return false;
    return BuildTable(state.alignedTable, state.alignedLengths, kAlignedSymbols);
}

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The raw bytes start at the 16-bit boundary after the header; a header that ends exactly on a
// boundary skips one more word. The three repeated offsets come first and must lie within the
// frame's data, not in the look-ahead.
bool StartUncompressedBlock(State& state) {
    BitReader& reader = state.reader;
    // With 27 bits consumed the data starts 4 bytes after reader.start; with exactly 32 consumed
    // it starts 6 bytes after. The 64-bit sum keeps the bounds check below from wrapping.
    const uint64_t boundary = reader.start + 2 * (reader.Consumed() / 16 + 1);
    if (boundary + 12 > reader.size) return false;
    const uint8_t* at = reader.input + boundary;
    state.r0 = ReadLittleEndian32(at);
    state.r1 = ReadLittleEndian32(at + 4);
    state.r2 = ReadLittleEndian32(at + 8);
    reader.cursor = static_cast<uint32_t>(boundary + 12);
    return true;
}

bool ReadBlockHeader(State& state) {
    BitReader& reader = state.reader;
    // Read once per folder, ahead of the first block header.
    if (state.headerPending) {
        state.headerPending = false;
        if (reader.Read(1)) {
            const uint32_t high = reader.Read(16);
            state.translationSize = high << 16 | reader.Read(16);
        } else {
            state.translationSize = 0;
        }
    }
    // blockType and blockSize still describe the block just finished. After raw bytes the bit
    // buffer is stale, so an odd block's padding byte is skipped and the buffer reloaded at the
    // cursor before any bits are read.
    if (state.blockType == kBlockUncompressed) {
        if ((state.blockSize & 1) && reader.cursor < reader.size + kLookAheadBytes) ++reader.cursor;
        state.blockType = 0;
        reader.Prime(reader.cursor);
    }
    const uint32_t type = reader.Read(3);
    const uint32_t high = reader.Read(8);
    const uint32_t middle = reader.Read(8);
    state.blockSize = high << 16 | middle << 8 | reader.Read(8);
    state.blockRemaining = state.blockSize;
    // The result can be ignored here because the flag is sticky: the tree reads below fail at
    // their first check.
    NoteExhaustion(state);
    state.blockType = type;
    switch (type) {
    case kBlockAligned:
        return ReadAlignedTree(state) && ReadTrees(state);
    case kBlockVerbatim:
        return ReadTrees(state);
    case kBlockUncompressed:
        return StartUncompressedBlock(state);
    default:
        return false;
    }
}

bool DecodeFrameIntoWindow(State& state, const uint8_t* input, uint32_t inputSize, uint32_t size) {
    // Frames are decoded contiguously; in a well-formed folder every frame but the last is 32768
    // bytes, so frames meet the window's end exactly.
    if (size > state.windowSize - state.windowPos) return false;
    BitReader& reader = state.reader;
    reader.input = input;
    reader.size = inputSize;
    // A block may continue from the previous frame. If it is uncompressed, this input begins with
    // raw bytes, or with the padding byte if the block has just ended, so bits are not loaded
    // until the next header.
    if (state.blockType == kBlockUncompressed) {
        reader.start = reader.cursor = 0;
    } else {
        reader.Prime(0);
    }
    while (size > 0) {
        if (state.headerNext) {
            if (!ReadBlockHeader(state)) return false;
            state.headerNext = false;
        }
        if (state.blockRemaining > 0) {
            // A block of 40000 bytes gives 32768 to a full frame and leaves 7232 for the next one.
            const uint32_t count = state.blockRemaining < size ? state.blockRemaining : size;
            const bool ok = state.blockType == kBlockUncompressed ? DecodeUncompressedRun(state, count)
                                                                 : DecodeCompressedRun(state, count);
            if (!ok) return false;
            state.windowPos = (state.windowPos + count) & state.windowMask;
            state.blockRemaining -= count;
            size -= count;
        }
        // The next header is only marked as due, since after a full frame it has to be read from
        // the next frame's input. A block of size 0 also comes straight here.
        if (state.blockRemaining == 0) state.headerNext = true;
    }
    return true;
}

}  // namespace

// The mask works only for a power of two. A 32 KB window has 30 slots and so 496 main symbols; a 2
// MB window has 50 and 656, within the arrays' 672.
void InitState(State& state, uint8_t* window, uint32_t windowSize) {
    state.window = window;
    state.windowSize = windowSize;
    state.windowMask = windowSize - 1;
    state.slotCount = SlotCountFor(windowSize);
    state.mainSymbols = kLiteralCount + 8 * state.slotCount;
    ResetState(state);
}

// With all lengths zero, the first block's differences are taken against 0. The decoding tables
// need no clearing, because headerNext forces a block header to be read before any run is decoded.
void ResetState(State& state) {
    std::memset(state.mainLengths, 0, sizeof state.mainLengths);
    std::memset(state.mainPrevious, 0, sizeof state.mainPrevious);
    std::memset(state.lengthLengths, 0, sizeof state.lengthLengths);
    std::memset(state.lengthPrevious, 0, sizeof state.lengthPrevious);
    state.r0 = state.r1 = state.r2 = 1;
    state.windowPos = 0;
    state.headerNext = true;
    state.blockRemaining = 0;
    state.blockSize = 0;
    state.blockType = 0;
    state.headerPending = true;
    state.translationSize = 0;
    state.e8Position = 0;
    state.frameCount = 0;
    state.inputExhausted = false;
}

bool DecodeFrame(State& state, const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t size) {
    const uint32_t frameStart = state.windowPos;
    const bool ok = DecodeFrameIntoWindow(state, input, inputSize, size);
    // Tested after decoding, because the folder's first frame is what sets translationSize, and
    // before the increment, so frames 0 to 32767 qualify.
    const bool translate = ok && state.translationSize != 0 && state.frameCount < kE8FrameLimit;
    ++state.frameCount;
    if (!ok) return false;
    if (size == 0) return true;
    std::memcpy(output, state.window + frameStart, size);
    // Only the output copy is translated. The window must keep the untranslated bytes, which later
    // matches copy from.
    if (translate) TranslateE8(output, size, state.translationSize, state.e8Position);
    return true;
}

}  // namespace lzx
