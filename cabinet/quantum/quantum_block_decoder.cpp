// One block: the 16-bit arithmetic decoder restarted on the block's bytes, items decoded into the
// window until the requested size is produced. The coder registers and the bit reader live in a
// local object so that the compiler can keep them in registers across the byte stores.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "cabinet/quantum/quantum_decoder.h"
#include "cabinet/quantum/quantum_format.h"
#include "cabinet/quantum/quantum_slots.h"

namespace {

// n / total rounded down, by a multiplication. A model's total never exceeds the rescale limit, so
// n = cumulative frequency * range stays below total * 2^16 < 2^28. The reciprocal exceeds 2^40 / d
// by at most 1, which adds less than 2^-12 < 1 / d to the quotient: never enough to reach the next
// integer.
constexpr uint32_t kReciprocalShift = 40;
static_assert(kQuantumModelTotalLimit < 4096);
constexpr std::array<uint64_t, kQuantumModelTotalLimit + 1> kReciprocal = [] {
    std::array<uint64_t, kQuantumModelTotalLimit + 1> reciprocal{};
    for (uint64_t d = 1; d < reciprocal.size(); ++d) {
        reciprocal[d] = (uint64_t{1} << kReciprocalShift) / d + 1;
    }
    return reciprocal;
}();

inline uint32_t DivideByTotal(uint32_t n, uint32_t total) {
    return static_cast<uint32_t>((uint64_t{n} * kReciprocal[total]) >> kReciprocalShift);
}

class BlockDecoder {
public:
    BlockDecoder(QuantumDecoderState& state, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                 uint32_t outputSize)
        : state_(state),
          window_(state.window),
          windowMask_(state.windowMask),
          windowPos_(state.windowPos),
          total_(state.total),
          input_(input),
          inputSize_(inputSize),
          output_(output),
          left_(outputSize),
          blockStart_(state.windowPos),
          wholeBlockInWindow_(window_ && outputSize <= windowMask_ + 1) {}

    [[gnu::flatten]] bool Run() {
        code_ = ReadBits(kQuantumCodeBits);
        low_ = 0;
        high_ = kQuantumCoderMask;
        while (left_ > 0 && !exhausted_) {
            DecodeItem();
        }
        if (wholeBlockInWindow_) {
            CopyOut(blockStart_, total_ - state_.total);
        }
        state_.windowPos = windowPos_;
        state_.total = total_;
        return !exhausted_ && !beyondBlock_ && !state_.pagingFailed;
    }

private:
    // count bits (up to 57), most significant first. Past the block's end every bit reads as 0
    // and the block is marked as failed.
    [[gnu::always_inline]] uint32_t ReadBits(uint32_t count) {
        const uint64_t byte = bitPos_ >> 3;
        uint64_t word = 0;
        if (byte + sizeof word <= inputSize_) {
            std::memcpy(&word, input_ + byte, sizeof word);
            word = __builtin_bswap64(word);
        } else {
            word = TailWord(byte);
            if (bitPos_ + count > uint64_t{8} * inputSize_) {
                exhausted_ = true;
            }
        }
        // Two shifts, so that a count of 0 reads nothing.
        const auto value = static_cast<uint32_t>((word << (bitPos_ & 7)) >> 1 >> (63 - count));
        bitPos_ += count;
        return value;
    }

    // The input's bytes from byte on, most significant first, zeros past its end.
    uint64_t TailWord(uint64_t byte) const {
        uint64_t word = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            word = (word << 8) | (byte + i < inputSize_ ? input_[byte + i] : 0);
        }
        return word;
    }

    [[gnu::always_inline]] uint32_t DecodeSymbol(QuantumModel& model) {
        const uint32_t range = high_ - low_ + 1;
        const uint32_t total = model.cumFreq[0];
        // The symbol is at the first record whose successor's cumulative frequency is at most
        // ((code - low + 1) * total - 1) / range: compared multiplied out, without the division.
        const uint32_t scaled = (code_ - low_ + 1) * total;
        const uint32_t* cumFreq = model.cumFreq;
        const QuantumCodedRecord coded =
            QuantumModelCode(model, [&](std::size_t i) { return cumFreq[i + 1] * range < scaled; });
        const uint32_t low = low_;
        high_ = (low + DivideByTotal(coded.upper * range, total) - 1) & kQuantumCoderMask;
        low_ = (low + DivideByTotal(coded.lower * range, total)) & kQuantumCoderMask;
        Renormalise();
        return coded.symbol;
    }

    // The leading bits on which low and high agree leave the registers, then the underflow bits:
    // while the top bits differ, low has 1 and high 0 in bit 14. Clearing bit 14 of low, setting it
    // in high and flipping it in code, then shifting, takes out bit 14 and keeps the top bit, as
    // bit 14 is the inverse of the top bit in all three (low <= code <= high always holds). So a
    // run of underflow bits is a shift that flips the top bit. Each bit taken doubles the range,
    // which ends above 2^14: at most 16 bits, read at once.
    [[gnu::always_inline]] void Renormalise() {
        const auto same = static_cast<uint32_t>(std::countl_zero(static_cast<uint16_t>(low_ ^ high_)));
        const uint32_t low = low_ << same;
        const uint32_t high = ~(~high_ << same);
        const auto underflow =
            static_cast<uint32_t>(std::countl_one(static_cast<uint16_t>((low & ~high) << 1)));
        const uint32_t count = same + underflow;
        const uint32_t flip = underflow == 0 ? 0 : kQuantumCoderTop;
        low_ = ((low_ << count) & kQuantumCoderMask) ^ flip;
        high_ = (~(~high_ << count) & kQuantumCoderMask) ^ flip;
        code_ = (((code_ << count) | ReadBits(count)) & kQuantumCoderMask) ^ flip;
    }

    void DecodeItem() {
        QuantumModelSet& models = state_.models;
        const uint32_t selector = DecodeSymbol(models.selector);
        if (selector < kQuantumLiteralSelectors) {
            const uint32_t symbol = DecodeSymbol(models.literal[selector]);
            WriteLiteral(static_cast<uint8_t>(kQuantumLiteralGroupSize * selector + symbol));
            return;
        }
        if (selector == kQuantumShortMatchSelector) {
            CopyMatch(kQuantumShortMatch, DecodeOffset(models.position3));
            return;
        }
        if (selector == kQuantumMediumMatchSelector) {
            CopyMatch(kQuantumMediumMatch, DecodeOffset(models.position4));
            return;
        }
        const uint32_t slot = DecodeSymbol(models.length);
        const uint32_t extra = ReadBits(kQuantumLengthExtraBits[slot]);
        CopyMatch(kQuantumLengthBase[slot] + extra + kQuantumMinLongMatch, DecodeOffset(models.position));
    }

    [[gnu::always_inline]] uint32_t DecodeOffset(QuantumModel& positions) {
        const uint32_t slot = DecodeSymbol(positions);
        return kQuantumPositionBase[slot] + ReadBits(kQuantumPositionExtraBits[slot]) + 1;
    }

    void WriteLiteral(uint8_t byte) {
        --left_;
        ++total_;
        if (!window_) {
            *output_++ = byte;
            if (!state_.pagedWindow.Write(byte)) {
                FailPaging();
            }
            return;
        }
        window_[windowPos_] = byte;
        windowPos_ = (windowPos_ + 1) & windowMask_;
        if (!wholeBlockInWindow_) {
            *output_++ = byte;
        }
    }

    void CopyMatch(uint32_t length, uint32_t offset) {
        if (length > left_) {
            beyondBlock_ = true;
            left_ = 0;
            return;
        }
        left_ -= length;
        const uint32_t source = (total_ - offset) & windowMask_;
        total_ += length;
        if (window_) {
            const uint32_t start = windowPos_;
            CopyInWindow(source, length);
            if (wholeBlockInWindow_) {
                return;
            }
            CopyOut(start, length);
        } else if (!state_.pagedWindow.Copy(source, length, output_)) {
            FailPaging();
            return;
        }
        output_ += length;
    }

    void CopyInWindow(uint32_t source, uint32_t length) {
        uint8_t* window = window_;
        const uint32_t mask = windowMask_;
        uint32_t pos = windowPos_;
        windowPos_ = (pos + length) & mask;
        if (source + length <= mask + 1 && pos + length <= mask + 1) {
            uint8_t* to = window + pos;
            if (((pos - source) & mask) >= length || source == pos) {
                std::memmove(to, window + source, length);
                return;
            }
        }
        // Forward byte order repeats the pattern of an overlapping match.
        for (uint32_t i = 0; i < length; ++i) {
            window[pos] = window[source];
            source = (source + 1) & mask;
            pos = (pos + 1) & mask;
        }
    }

    // The window's bytes from start on, which may wrap, to the output.
    void CopyOut(uint32_t start, uint32_t length) {
        if (length == 0) {
            return;  // the output may be no buffer at all
        }
        const uint32_t first = std::min(length, windowMask_ + 1 - start);
        std::memcpy(output_, window_ + start, first);
        if (first < length) {
            std::memcpy(output_ + first, window_, length - first);
        }
    }

    void FailPaging() {
        state_.pagingFailed = true;
        left_ = 0;
    }

    QuantumDecoderState& state_;
    // Copies of the window's fields, written back when the block ends.
    uint8_t* const window_;  // null while the paged window serves
    const uint32_t windowMask_;
    uint32_t windowPos_;
    uint32_t total_;
    const uint8_t* const input_;
    const uint32_t inputSize_;
    uint64_t bitPos_ = 0;  // bits read so far, also past the input's end
    uint8_t* output_;  // advances only while bytes go straight to the output
    uint32_t left_;
    const uint32_t blockStart_;
    // The block fits in the in-memory window: it is decoded there and copied out once at the end.
    const bool wholeBlockInWindow_;
    uint32_t low_ = 0;
    uint32_t high_ = 0;
    uint32_t code_ = 0;
    bool exhausted_ = false;
    bool beyondBlock_ = false;
};

}  // namespace

bool QuantumDecodeBlock(QuantumDecoderState& state, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                        uint32_t outputSize) {
    return BlockDecoder(state, input, inputSize, output, outputSize).Run();
}
