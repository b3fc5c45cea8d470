/*
 * Narrows a 16-bit interval for each symbol and collects the bits it settles in codeBits_, while
 * raw bits wait in raw_ with the index of the code bit they precede. They can't be placed at once,
 * because code bits due ahead of them are still undecided. Finish settles the interval, merges
 * both lists into bytes and resets the coder.
 */
#include "tools/quantum_encoder/quantum_arithmetic_encoder.h"

#include <stdexcept>

#include "cabinet/quantum/quantum_format.h"

void QuantumArithmeticEncoder::Encode(QuantumModel& model, uint32_t symbol) {
    if (symbol >= model.symbolCount) {
        throw std::runtime_error("symbol outside the model");
    }
    const uint32_t range = high_ - low_ + 1;
    // Read before QuantumModelCode, which adapts the model and may change the total.
    const uint32_t total = model.cumFreq[0];
    const QuantumCodedRecord coded = QuantumModelCode(model, [&](uint32_t i) { return model.symbol[i] == symbol; });
    const uint32_t low = low_;
    // On the full range of 65536, lower 1 and upper 2 out of a total of 4 give 0x4000 to 0x7FFF.
    high_ = (low + coded.upper * range / total - 1) & kQuantumCoderMask;
    low_ = (low + coded.lower * range / total) & kQuantumCoderMask;
    for (;;) {
        if (((low_ ^ high_) & kQuantumCoderTop) == 0) {
            EmitWithPending(high_ >> 15);
        } else if ((low_ & kQuantumCoderSecond) && !(high_ & kQuantumCoderSecond)) {
            // The interval straddles the middle, so its next bit is still open. Dropping the
            // second bit widens the interval, and the bit decided later is followed by its
            // opposite.
            ++pending_;
            low_ &= kQuantumCoderSecond - 1;
            high_ |= kQuantumCoderSecond;
        } else {
            break;
        }
        low_ = (low_ << 1) & kQuantumCoderMask;
        high_ = ((high_ << 1) | 1) & kQuantumCoderMask;
        ++shifts_;
    }
}

void QuantumArithmeticEncoder::RawBits(uint32_t value, uint32_t count) {
    if (count > 0) {
        raw_.push_back({kQuantumCodeBits + shifts_, value, count});
    }
}

void QuantumArithmeticEncoder::EmitWithPending(uint32_t bit) {
    // With two bits pending, a 1 goes out as 100.
    codeBits_.push_back(static_cast<uint8_t>(bit));
    for (; pending_ > 0; --pending_) {
        codeBits_.push_back(static_cast<uint8_t>(bit ^ 1));
    }
}

std::vector<uint8_t> QuantumArithmeticEncoder::Finish() {
    // Two more decided bits put the code value inside the final interval whatever follows them.
    ++pending_;
    // This sends 01 or 10, whichever quarter of the range lies wholly inside the interval.
    EmitWithPending((low_ & kQuantumCoderSecond) ? 1 : 0);
    // The decoder keeps 16 code bits ahead of the interval it has used.
    if (codeBits_.size() < kQuantumCodeBits + shifts_) {
        codeBits_.resize(kQuantumCodeBits + shifts_, 0);
    }

    std::vector<uint8_t> bytes;
    uint32_t partial = 0;
    uint32_t filled = 0;
    auto put = [&](uint32_t bit) {
        partial = (partial << 1) | bit;
        if (++filled == 8) {
            bytes.push_back(static_cast<uint8_t>(partial));
            partial = 0;
            filled = 0;
        }
    };
    std::size_t nextRaw = 0;
    // The index one past the last code bit is visited too, for raw bits that follow it.
    for (std::size_t i = 0; i <= codeBits_.size(); ++i) {
        for (; nextRaw < raw_.size() && raw_[nextRaw].codeBitIndex == i; ++nextRaw) {
            for (uint32_t b = raw_[nextRaw].count; b-- > 0;) {
                put((raw_[nextRaw].value >> b) & 1);
            }
        }
        if (i < codeBits_.size()) {
            put(codeBits_[i]);
        }
    }
    while (filled != 0) {
        put(0);
    }

    *this = QuantumArithmeticEncoder{};
    return bytes;
}
