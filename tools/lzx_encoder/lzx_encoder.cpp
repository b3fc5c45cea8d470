/*
 * Turns a folder's bytes into LZX frames. AppendFrame puts the bytes, E8-translated if asked, at
 * the end of data_; EmitFrame then walks that range, opens blocks, finds tokens, and writes trees
 * and tokens or raw bytes. Blocks needn't end with frames, so the open block, its tokens and
 * codes, the repeated offsets and the match finder live on between calls, and frames must come in
 * order. EncodeFrame sees the data only up to the current frame; EncodeFolder appends everything
 * first, so each block's trees come from its real symbol counts.
 */
#include "tools/lzx_encoder/lzx_encoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "cabinet/lzx/lzx_e8.h"
#include "cabinet/lzx/lzx_slots.h"
#include "tools/lzx_encoder/bit_writer.h"
#include "tools/lzx_encoder/code_lengths.h"
#include "tools/lzx_encoder/e8_encode.h"
#include "tools/lzx_encoder/tree_writer.h"

namespace lzxenc {

namespace {

constexpr uint32_t kMaxBlockBytes = (1u << 24) - 1;  // the 24-bit size field of a block header

// Hands back its argument, so SetOptions can check and assign in one step: a bad option throws
// before any member changes.
const Options& Validated(const Options& options) {
    if (options.windowBits < lzx::kMinWindowBits || options.windowBits > lzx::kMaxWindowBits) {
        throw std::runtime_error("LZX window bits must lie between 15 and 21");
    }
    if (options.blockKinds.empty()) throw std::runtime_error("LZX encoder needs at least one block kind");
    if (options.blockBytes == 0 || options.blockBytes > kMaxBlockBytes) {
        throw std::runtime_error("LZX block size must lie between 1 and 16777215 bytes");
    }
    return options;
}

// The last slot whose base is not above the value: upper_bound finds the first base beyond it, and
// one step back gives the slot. With the LZX bases 0, 1, 2, 3, 4, 6, 8, the value 7 gives slot 5.
uint32_t SlotOf(uint32_t formatted) {
    const auto* base = std::upper_bound(lzx::kSlotBase.begin(), lzx::kSlotBase.end(), formatted);
    return static_cast<uint32_t>(base - lzx::kSlotBase.begin()) - 1;
}

void PutLittleEndian32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

Encoder::Encoder(Options options) { SetOptions(std::move(options)); }

void Encoder::SetOptions(Options options) {
    options_ = Validated(options);
    windowSize_ = 1u << options_.windowBits;
    // Eight main symbols per position slot follow the literals: a 2^21 window has 50 slots, so 256
    // + 400 = 656 symbols.
    mainSymbols_ = lzx::kLiteralCount + 8 * lzx::SlotCountFor(windowSize_);
    StartFolder();
}

// Codec 3 in the low byte, window bits above it: 21 bits give 0x1503.
uint16_t Encoder::TypeWord() const { return static_cast<uint16_t>(3 | options_.windowBits << 8); }

void Encoder::StartFolder() {
    finder_.Reset(windowSize_, options_.chainDepth);
    data_.clear();
    // LZX starts all three repeated offsets at 1; other values here would make the decoder copy
    // from the wrong place.
    repeats_[0] = repeats_[1] = repeats_[2] = 1;
    // Trees are sent as changes against the previous lengths, so a new folder must start from
    // zeros as the decoder does.
    mainLengths_.assign(lzx::kMaxMainSymbols, 0);
    lengthLengths_.assign(lzx::kLengthSymbols, 0);
    alignedLengths_.assign(lzx::kAlignedSymbols, 0);
    wholeFolder_ = false;
    tokens_.clear();
    tokenCursor_ = 0;
    tokenPosition_ = 0;
    kind_ = BlockKind::Verbatim;
    inUncompressed_ = false;
    blockRemaining_ = 0;
    blockSize_ = 0;
    blocksStarted_ = 0;
    e8Position_ = 0;
    frameCount_ = 0;
}

// Also moves repeats_ on and enters the positions into the finder, so ranges must be tokenized in
// stream order. The tokens cover begin to end exactly, because no match is allowed past either
// limit.
std::vector<Encoder::Token> Encoder::Tokenize(uint32_t begin, uint32_t end) {
    std::vector<Token> tokens;
    for (uint32_t pos = begin; pos < end;) {
        // No match may cross the end of a frame.
        const uint32_t frameEnd = std::min(end, (pos / kFrameBytes + 1) * kFrameBytes);
        const uint32_t maxLength = std::min(lzx::kMaxMatch, frameEnd - pos);
        const Match match = finder_.Find(data_, pos, maxLength, repeats_);
        // Lazy evaluation: a clearly longer match one byte later is worth a literal now.
        bool deferred = false;
        // Matches of 32 bytes or more are taken at once, which saves the second search. The test
        // on pos + 1 keeps the length limit of that search at 1 or more.
        if (match.length >= lzx::kMinMatch && match.length < 32 && pos + 1 < frameEnd) {
            const Match next = finder_.Find(data_, pos + 1, std::min(lzx::kMaxMatch, frameEnd - pos - 1), repeats_);
            // A match of 5 gives way only to one of 7 or more, since the literal sent first costs
            // bits too.
            deferred = next.length > match.length + 1;
        }
        if (deferred) {
            tokens.push_back({data_[pos], kNoLengthSymbol, 0, 1});
            finder_.Insert(data_, pos++);
            continue;
        }
        if (match.length < lzx::kMinMatch) {
            tokens.push_back({data_[pos], kNoLengthSymbol, 0, 1});
            finder_.Insert(data_, pos++);
            continue;
        }
        uint32_t slot;
        uint32_t formatted = 0;
        if (match.repeat >= 0) {
            slot = static_cast<uint32_t>(match.repeat);
            // LZX swaps the used offset with the first and doesn't rotate: using the third of (a,
            // b, c) leaves (c, b, a). formatted stays 0, which marks a token without offset bits.
            std::swap(repeats_[0], repeats_[slot]);
        } else {
            // Adding 2 keeps slots 0 to 2 free for the repeated offsets: offset 1 becomes 3 and
            // falls in slot 3. The new offset goes in front and the oldest drops out.
            formatted = match.offset + 2;
            slot = SlotOf(formatted);
            repeats_[2] = repeats_[1];
            repeats_[1] = repeats_[0];
            repeats_[0] = match.offset;
        }
        // Lengths 2 to 8 fit in the main symbol; from 9 on the header is 7 and a length symbol
        // carries the rest. Length 20 in slot 5 gives main symbol 256 + 40 + 7 = 303 and length
        // symbol 11.
        const uint32_t header = std::min(match.length - lzx::kMinMatch, lzx::kPrimaryLengths);
        const uint16_t lengthSymbol =
            header == lzx::kPrimaryLengths ? static_cast<uint16_t>(match.length - lzx::kMinMatch - lzx::kPrimaryLengths)
                                           : kNoLengthSymbol;
        tokens.push_back(
            {static_cast<uint16_t>(lzx::kLiteralCount + slot * 8 + header), lengthSymbol, formatted, match.length});
        // Positions inside the match are entered too, so that later matches can start there.
        for (uint32_t i = 0; i < match.length; ++i) finder_.Insert(data_, pos + i);
        pos += match.length;
    }
    return tokens;
}

// Needs the codes WriteTrees made for this block. Tokens stop at frame and block ends, so the loop
// halts exactly at `end`, and the cursor stays put for the next frame.
void Encoder::WriteTokens(BitWriter& writer, uint32_t end) {
    for (; tokenCursor_ < tokens_.size() && tokenPosition_ < end; ++tokenCursor_) {
        const Token& token = tokens_[tokenCursor_];
        tokenPosition_ += token.bytes;
        writer.Put(mainCodes_[token.mainSymbol], mainLengths_[token.mainSymbol]);
        if (token.mainSymbol < lzx::kLiteralCount) continue;
        if (token.lengthSymbol != kNoLengthSymbol) {
            writer.Put(lengthCodes_[token.lengthSymbol], lengthLengths_[token.lengthSymbol]);
        }
        const uint32_t slot = (token.mainSymbol - lzx::kLiteralCount) >> 3;
        // Slots 0 to 2 are repeated offsets and slot 3 stands for offset 1 alone, so no offset
        // bits follow.
        if (slot < 4) continue;
        const uint32_t extraBits = lzx::kExtraBits[slot];
        const uint32_t extra = token.formatted - lzx::kSlotBase[slot];
        // The low three offset bits go through the aligned tree, the higher ones as they are.
        // Formatted 29 lies in slot 9 (base 24, 3 extra bits): no plain bits, then aligned symbol
        // 5. Slots with fewer than 3 extra bits are written plainly even in an aligned block.
        if (kind_ == BlockKind::Aligned && extraBits >= 3) {
            writer.Put(extra >> 3, extraBits - 3);
            writer.Put(alignedCodes_[extra & 7], alignedLengths_[extra & 7]);
        } else {
            writer.Put(extra, extraBits);
        }
    }
}

void Encoder::AppendFrame(std::span<const uint8_t> frame) {
    if (frame.empty() || frame.size() > kFrameBytes) throw std::runtime_error("an LZX frame holds 1 to 32768 bytes");
    // Tokenize derives frame ends from multiples of kFrameBytes in data_, so a frame after a short
    // one would be cut in the wrong places.
    if (data_.size() % kFrameBytes != 0) throw std::runtime_error("only a folder's last LZX frame may be short");
    std::vector<uint8_t> bytes(frame.begin(), frame.end());
    // Translation comes before match finding, because the decoder undoes it only on its output:
    // its window, like data_, holds translated bytes. Past the frame limit, frames go in
    // unchanged.
    if (options_.translationSize != 0 && frameCount_ < lzx::kE8FrameLimit) {
        EncodeE8(bytes, options_.translationSize, e8Position_);
    }
    ++frameCount_;
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> Encoder::EncodeFrame(std::span<const uint8_t> frame) {
    const uint32_t begin = static_cast<uint32_t>(data_.size());
    AppendFrame(frame);
    return EmitFrame(begin, static_cast<uint32_t>(data_.size()));
}

std::vector<std::vector<uint8_t>> Encoder::EncodeFolder(std::span<const uint8_t> data) {
    StartFolder();
    for (size_t at = 0; at < data.size(); at += kFrameBytes) {
        AppendFrame(data.subspan(at, std::min<size_t>(kFrameBytes, data.size() - at)));
    }
    // Must follow StartFolder, which clears it. It tells EmitFrame that data_ won't grow, so trees
    // need no spare symbols and blocks may be judged for storing.
    wholeFolder_ = true;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at < data.size(); at += kFrameBytes) {
        const auto begin = static_cast<uint32_t>(at);
        frames.push_back(EmitFrame(begin, static_cast<uint32_t>(std::min<size_t>(at + kFrameBytes, data.size()))));
    }
    StartFolder();
    return frames;
}

// Each pass handles the part of one block that lies in this frame. With blocks of 50000 bytes, the
// first frame is one part of 32768; the second takes the remaining 17232 and then 15536 of a new
// block.
std::vector<uint8_t> Encoder::EmitFrame(uint32_t begin, uint32_t end) {
    std::vector<uint8_t> out;
    // The decoder primes its bit reader at the frame's start unless raw bytes continue there.
    std::optional<BitWriter> writer;
    if (!inUncompressed_) writer.emplace(out);
    for (uint32_t pos = begin; pos < end;) {
        const bool startsBlock = blockRemaining_ == 0;
        if (startsBlock) {
            if (inUncompressed_) {
                // Written only when another block follows. If the odd block ended with its frame,
                // the byte opens the next frame's output.
                if (blockSize_ & 1) out.push_back(0);  // the pad byte after an odd-sized block
                inUncompressed_ = false;
                writer.emplace(out);
            }
            kind_ = options_.blockKinds[blocksStarted_ % options_.blockKinds.size()];
            blockSize_ = blockRemaining_ = options_.blockBytes;
            if (kind_ != BlockKind::Uncompressed) {
                // The block may reach past the data at hand; only what is there can be tokenized
                // now. The sum is taken in 64 bits so that it can't wrap.
                const uint32_t known = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{pos} + blockSize_, data_.size()));
                // Tokenize changes the repeated offsets, but a block sent raw has no matches, and
                // its header must carry the values from before it.
                const std::array<uint32_t, 3> repeatsBefore{repeats_[0], repeats_[1], repeats_[2]};
                tokens_ = Tokenize(pos, known);
                tokenCursor_ = 0;
                tokenPosition_ = pos;
                if (options_.storeIncompressible && wholeFolder_ && CheaperUncompressed(known - pos)) {
                    kind_ = BlockKind::Uncompressed;
                    std::copy(repeatsBefore.begin(), repeatsBefore.end(), repeats_);
                }
            }
            if (blocksStarted_++ == 0) {
                // Sent once per folder, ahead of the first block header: one flag bit, then the
                // translation size, high half first.
                writer->Put(options_.translationSize != 0, 1);
                if (options_.translationSize != 0) {
                    writer->Put(options_.translationSize >> 16, 16);
                    writer->Put(options_.translationSize & 0xFFFF, 16);
                }
            }
            const uint32_t type = kind_ == BlockKind::Verbatim  ? lzx::kBlockVerbatim
                                  : kind_ == BlockKind::Aligned ? lzx::kBlockAligned
                                                                : lzx::kBlockUncompressed;
            writer->Put(type, 3);
            writer->Put(blockSize_, 24);
        }
        const uint32_t partEnd = pos + std::min(blockRemaining_, end - pos);
        if (kind_ == BlockKind::Uncompressed) {
            if (startsBlock) {
                writer->AlignForRawBytes();
                // From here bytes go straight into `out`. The writer must be on a word boundary
                // first, and inUncompressed_ keeps later frames of this block from opening a new
                // one.
                writer.reset();
                for (uint32_t r : repeats_) PutLittleEndian32(out, r);
                inUncompressed_ = true;
            }
            out.insert(out.end(), data_.begin() + pos, data_.begin() + partEnd);
            for (uint32_t i = pos; i < partEnd; ++i) finder_.Insert(data_, i);
        } else {
            if (startsBlock) {
                // Frame by frame, a 65536-byte block opened at position 0 knows only 32768 bytes,
                // so its trees must leave room for unseen symbols.
                WriteTrees(*writer, !wholeFolder_ && uint64_t{pos} + blockRemaining_ > data_.size());
            } else if (tokenCursor_ == tokens_.size()) {
                // Frame by frame, the block's later tokens are found as their frames arrive.
                tokens_ = Tokenize(pos, partEnd);
                // tokenPosition_ needs no reset: the tokens written so far end at pos. The new
                // ones use the codes sent at the block's start.
                tokenCursor_ = 0;
            }
            WriteTokens(*writer, partEnd);
        }
        blockRemaining_ -= partEnd - pos;
        pos = partEnd;
    }
    // Each frame ends on a whole word, since the next one starts with a freshly primed reader.
    if (writer) writer->Flush();
    if (out.size() > kMaxFrameInput) {
        throw std::runtime_error(
            "an LZX frame came out larger than 38912 bytes: use larger blocks, or encode the whole folder at once");
    }
    return out;
}

Encoder::SymbolCounts Encoder::CountSymbols(bool continuesPastData) const {
    // A block that runs on into later frames must be able to code any symbol they bring.
    const uint32_t floor = continuesPastData ? 1 : 0;
    SymbolCounts counts{std::vector<uint32_t>(lzx::kMaxMainSymbols, 0), std::vector<uint32_t>(lzx::kLengthSymbols, floor),
                        std::vector<uint32_t>(lzx::kAlignedSymbols, floor)};
    // Only symbols this window can use get the floor; those above mainSymbols_ stay at 0, as
    // WriteTrees never sends their lengths.
    std::fill(counts.main.begin(), counts.main.begin() + mainSymbols_, floor);
    for (const Token& token : tokens_) {
        ++counts.main[token.mainSymbol];
        if (token.lengthSymbol != kNoLengthSymbol) ++counts.length[token.lengthSymbol];
        const uint32_t slot = token.mainSymbol >= lzx::kLiteralCount ? (token.mainSymbol - lzx::kLiteralCount) >> 3 : 0;
        if (slot >= 4 && lzx::kExtraBits[slot] >= 3) ++counts.aligned[(token.formatted - lzx::kSlotBase[slot]) & 7];
    }
    return counts;
}

// Compares the tokens' code and offset bits with 8 bits per raw byte. It is an estimate: trees and
// block header are not counted, and aligned offsets count at their full extra bits. A tie keeps
// the compressed form.
bool Encoder::CheaperUncompressed(uint32_t rawBytes) const {
    const SymbolCounts counts = CountSymbols(false);
    const std::vector<uint8_t> main = BuildCodeLengths(counts.main, lzx::kMaxCodeLength);
    const std::vector<uint8_t> lengths = BuildCodeLengths(counts.length, lzx::kMaxCodeLength);
    uint64_t bits = 0;
    for (const Token& token : tokens_) {
        bits += main[token.mainSymbol];
        if (token.lengthSymbol != kNoLengthSymbol) bits += lengths[token.lengthSymbol];
        if (token.formatted) bits += lzx::kExtraBits[SlotOf(token.formatted)];
    }
    return bits > static_cast<uint64_t>(rawBytes) * 8;
}

// The order is the stream's: aligned lengths, main tree in two parts, length tree. It must run
// before the block's first WriteTokens call.
void Encoder::WriteTrees(BitWriter& writer, bool continuesPastData) {
    const SymbolCounts counts = CountSymbols(continuesPastData);
    if (kind_ == BlockKind::Aligned) {
        // Each aligned length travels as a plain 3-bit number, so 7 is the most it can be.
        alignedLengths_ = BuildCodeLengths(counts.aligned, 7);
        alignedCodes_ = CanonicalCodes(alignedLengths_);
        for (uint8_t length : alignedLengths_) writer.Put(length, 3);
    }
    const std::vector<uint8_t> main = BuildCodeLengths(counts.main, lzx::kMaxCodeLength);
    WriteLengths(writer, main, mainLengths_, 0, lzx::kLiteralCount);
    WriteLengths(writer, main, mainLengths_, lzx::kLiteralCount, mainSymbols_);
    // Replaced only after both halves are written, because WriteLengths needs the previous block's
    // lengths to code against.
    mainLengths_ = main;
    mainCodes_ = CanonicalCodes(mainLengths_);
    const std::vector<uint8_t> lengths = BuildCodeLengths(counts.length, lzx::kMaxCodeLength);
    WriteLengths(writer, lengths, lengthLengths_, 0, lzx::kLengthSymbols);
    lengthLengths_ = lengths;
    lengthCodes_ = CanonicalCodes(lengthLengths_);
}

}  // namespace lzxenc
