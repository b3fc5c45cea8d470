// A test and benchmark encoder for LZX as the cabinet decoder reads it: one frame of up to 32768
// bytes per call, verbatim, aligned-offset and uncompressed blocks that may span frames, the three
// repeated offsets, and optional E8 translation, for every window size from 2^15 to 2^21.
// Failures (bad options, a frame too large) throw std::runtime_error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/lzx_encoder/bit_writer.h"
#include "tools/lzx_encoder/match_finder.h"

namespace lzxenc {

inline constexpr uint32_t kFrameBytes = 32768;
// The most compressed bytes the decoder's caller accepts for one frame.
inline constexpr uint32_t kMaxFrameInput = kFrameBytes + 6144;

enum class BlockKind { Verbatim, Aligned, Uncompressed };

struct Options {
    uint32_t windowBits = 21;
    uint32_t translationSize = 0;  // E8 translation size; 0 turns the translation off
    // Block kinds used in turn; each block covers blockBytes of output and may span frames. Every
    // block sends its trees, so very small blocks can push a frame over kMaxFrameInput.
    std::vector<BlockKind> blockKinds = {BlockKind::Verbatim};
    uint32_t blockBytes = kFrameBytes;
    uint32_t chainDepth = 32;  // hash-chain candidates tried per position
    // Whole folders only: a verbatim or aligned block that would not shrink is sent uncompressed.
    bool storeIncompressible = false;
};

class Encoder {
public:
    explicit Encoder(Options options);
    // Other options from the next folder on, which starts now. The tables stay allocated, so one
    // encoder serves many small folders cheaply.
    void SetOptions(Options options);
    // Starts a new folder: a fresh stream, as the decoder's reset expects.
    void StartFolder();
    // The compressed bytes of the folder's next frame (1 to 32768 bytes; all but a folder's last
    // must be 32768 bytes long). A block that runs on past this frame gets trees that can code
    // every symbol; if later frames differ much, a frame may exceed kMaxFrameInput (an error).
    std::vector<uint8_t> EncodeFrame(std::span<const uint8_t> frame);
    // A whole folder at once, as a new folder: every block's trees fit all of its frames.
    std::vector<std::vector<uint8_t>> EncodeFolder(std::span<const uint8_t> data);

    // The type word of a cabinet folder compressed this way.
    uint16_t TypeWord() const;

private:
    struct Token {
        uint16_t mainSymbol;
        uint16_t lengthSymbol;  // kNoLengthSymbol when the main symbol carries the whole length
        uint32_t formatted;     // offset + 2 for matches with their own offset (slot 3 and up)
        uint32_t bytes;         // output bytes the token stands for
    };
    static constexpr uint16_t kNoLengthSymbol = 0xFFFF;

    void AppendFrame(std::span<const uint8_t> frame);
    std::vector<uint8_t> EmitFrame(uint32_t begin, uint32_t end);
    std::vector<Token> Tokenize(uint32_t begin, uint32_t end);
    struct SymbolCounts {
        std::vector<uint32_t> main, length, aligned;
    };
    SymbolCounts CountSymbols(bool continuesPastData) const;
    bool CheaperUncompressed(uint32_t rawBytes) const;
    void WriteTrees(BitWriter& writer, bool continuesPastData);
    // Writes the block's tokens up to output position `end`.
    void WriteTokens(BitWriter& writer, uint32_t end);

    Options options_;
    uint32_t windowSize_ = 0;
    uint32_t mainSymbols_ = 0;
    MatchFinder finder_;
    std::vector<uint8_t> data_;  // the folder so far, as the decoder's window holds it
    bool wholeFolder_ = false;    // data_ holds the folder to its end
    std::vector<Token> tokens_;   // the current block's tokens
    size_t tokenCursor_ = 0;      // the first token not yet written
    uint32_t tokenPosition_ = 0;  // the output position of that token
    uint32_t repeats_[3];
    std::vector<uint8_t> mainLengths_, lengthLengths_, alignedLengths_;
    std::vector<uint32_t> mainCodes_, lengthCodes_, alignedCodes_;
    BlockKind kind_;
    bool inUncompressed_;  // the decoder's current block type is uncompressed
    uint32_t blockRemaining_;
    uint32_t blockSize_;
    uint32_t blocksStarted_;
    uint32_t e8Position_;
    uint32_t frameCount_;
};

}  // namespace lzxenc
