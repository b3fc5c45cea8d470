// The encoding direction of the Quantum arithmetic coder for one block: symbols coded through the
// shared adaptive models, raw extra bits placed where the decoder will read them, and a finish
// that pads the block so that its decoder never runs out of input while finishing the last symbol.
#pragma once

#include <cstdint>
#include <vector>

#include "cabinet/quantum/quantum_model.h"

class QuantumArithmeticEncoder {
public:
    // Codes symbol with model and adapts the model exactly as the decoder will.
    void Encode(QuantumModel& model, uint32_t symbol);
    // count bits of value, most significant first, read by the decoder straight from the stream.
    void RawBits(uint32_t value, uint32_t count);
    // The block's bytes; the coder is ready for the next block afterwards.
    std::vector<uint8_t> Finish();

private:
    struct RawRun {
        std::size_t codeBitIndex;  // the code bit the decoder reads right after these bits
        uint32_t value;
        uint32_t count;
    };

    void EmitWithPending(uint32_t bit);

    uint32_t low_ = 0;
    uint32_t high_ = 0xFFFF;
    uint32_t pending_ = 0;   // underflow bits waiting for the next decided bit
    std::size_t shifts_ = 0;  // equals the number of code bits the decoder has shifted in
    std::vector<uint8_t> codeBits_;
    std::vector<RawRun> raw_;
};
