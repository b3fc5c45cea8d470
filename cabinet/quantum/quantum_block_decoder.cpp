// One block: the 16-bit arithmetic decoder restarted on the block's bytes, items decoded into the
// window until the requested size is produced. The coder registers and the bit reader live in a
// local object so that the compiler can keep them in registers across the byte stores.
#include <cstring>

#include "cabinet/quantum/quantum_decoder.h"
#include "cabinet/quantum/quantum_slots.h"

namespace {

constexpr uint32_t kTop = 0x8000;
constexpr uint32_t kSecond = 0x4000;
constexpr uint32_t kRegisterMask = 0xFFFF;
constexpr uint32_t kLiteralGroup = 64;
constexpr uint32_t kLongMatchSelector = 6;

class BlockDecoder {
public:
    BlockDecoder(QuantumDecoderState& state, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                 uint32_t outputSize)
        : state_(state), input_(input), inputLeft_(inputSize), output_(output), left_(outputSize) {}

    bool Run() {
        code_ = ReadBits(16);
        low_ = 0;
        high_ = kRegisterMask;
        while (left_ > 0 && !exhausted_) {
            DecodeItem();
        }
        return !exhausted_ && !beyondBlock_ && !state_.pagingFailed;
    }

private:
    // Past the block's end every bit reads as 0 and the block is marked as failed.
    uint32_t ReadBit() {
        if (bitsLeft_ == 0) {
            if (inputLeft_ == 0) {
                exhausted_ = true;
                return 0;
            }
            byte_ = *input_++;
            --inputLeft_;
            bitsLeft_ = 8;
        }
        --bitsLeft_;
        return (byte_ >> bitsLeft_) & 1;
    }

    uint32_t ReadBits(uint32_t count) {
        uint32_t value = 0;
        while (count-- > 0) {
            value = (value << 1) | ReadBit();
        }
        return value;
    }

    uint32_t DecodeSymbol(QuantumModel& model) {
        const QuantumSymbol* records = model.records;
        const uint32_t range = high_ - low_ + 1;
        const uint32_t total = records[0].cumFreq;
        // The coder keeps low <= code <= high and range above the largest total, so the target
        // lies in [0, total) and the search stops at the last record at the latest.
        const uint32_t target = ((code_ - low_ + 1) * total - 1) / range;
        uint32_t i = 0;
        while (records[i + 1].cumFreq > target) {
            ++i;
        }
        const uint32_t symbol = records[i].symbol;
        const uint32_t low = low_;
        high_ = (low + records[i].cumFreq * range / total - 1) & kRegisterMask;
        low_ = (low + records[i + 1].cumFreq * range / total) & kRegisterMask;
        Renormalise();
        QuantumModelUpdate(model, i);
        return symbol;
    }

    void Renormalise() {
        for (;;) {
            if ((low_ ^ high_) & kTop) {
                if ((low_ & kSecond) && !(high_ & kSecond)) {
                    // Underflow: low and high straddle the middle closely; drop their second bit.
                    code_ ^= kSecond;
                    low_ &= kSecond - 1;
                    high_ |= kSecond;
                } else {
                    return;
                }
            }
            low_ = (low_ << 1) & kRegisterMask;
            high_ = ((high_ << 1) | 1) & kRegisterMask;
            code_ = ((code_ << 1) | ReadBit()) & kRegisterMask;
        }
    }

    void DecodeItem() {
        QuantumModelSet& models = state_.models;
        const uint32_t selector = DecodeSymbol(models.selector);
        if (selector < 4) {
            WriteLiteral(static_cast<uint8_t>(kLiteralGroup * selector + DecodeSymbol(models.literal[selector])));
            return;
        }
        if (selector < kLongMatchSelector) {
            QuantumModel& positions = selector == 4 ? models.position3 : models.position4;
            const uint32_t offset = DecodeOffset(positions);
            CopyMatch(selector == 4 ? kQuantumShortMatch : kQuantumMediumMatch, offset);
            return;
        }
        const uint32_t slot = DecodeSymbol(models.length);
        const uint32_t length = kQuantumLengthBase[slot] + ReadBits(kQuantumLengthExtraBits[slot]) + kQuantumMinLongMatch;
        CopyMatch(length, DecodeOffset(models.position));
    }

    uint32_t DecodeOffset(QuantumModel& positions) {
        const uint32_t slot = DecodeSymbol(positions);
        return kQuantumPositionBase[slot] + ReadBits(kQuantumPositionExtraBits[slot]) + 1;
    }

    void WriteLiteral(uint8_t byte) {
        --left_;
        ++state_.total;
        *output_++ = byte;
        if (state_.window) {
            state_.window[state_.windowPos] = byte;
            state_.windowPos = (state_.windowPos + 1) & state_.windowMask;
        } else if (!state_.pagedWindow.Write(byte)) {
            FailPaging();
        }
    }

    void CopyMatch(uint32_t length, uint32_t offset) {
        if (length > left_) {
            beyondBlock_ = true;
            left_ = 0;
            return;
        }
        left_ -= length;
        const uint32_t source = (state_.total - offset) & state_.windowMask;
        state_.total += length;
        if (state_.window) {
            CopyInWindow(source, length);
        } else if (!state_.pagedWindow.Copy(source, length, output_)) {
            FailPaging();
            return;
        }
        output_ += length;
    }

    void CopyInWindow(uint32_t source, uint32_t length) {
        uint8_t* window = state_.window;
        const uint32_t mask = state_.windowMask;
        uint32_t pos = state_.windowPos;
        state_.windowPos = (pos + length) & mask;
        const bool apart = ((pos - source) & mask) >= length || source == pos;
        if (apart && source + length <= mask + 1 && pos + length <= mask + 1) {
            // The common case: neither end wraps and the copy does not overlap its own output.
            std::memcpy(output_, window + source, length);
            std::memmove(window + pos, output_, length);
            return;
        }
        // Byte by byte so that an overlapping match repeats its pattern.
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t byte = window[source];
            window[pos] = byte;
            output_[i] = byte;
            source = (source + 1) & mask;
            pos = (pos + 1) & mask;
        }
    }

    void FailPaging() {
        state_.pagingFailed = true;
        left_ = 0;
    }

    QuantumDecoderState& state_;
    const uint8_t* input_;
    uint32_t inputLeft_;
    uint32_t byte_ = 0;
    uint32_t bitsLeft_ = 0;
    uint8_t* output_;
    uint32_t left_;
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
