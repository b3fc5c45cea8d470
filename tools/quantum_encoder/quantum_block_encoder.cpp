/*
 * Adapts QuantumEncoder to the cabinet writer's block interface; the encoder keeps its state from
 * block to block until StartFolder resets it.
 */
#include "tools/quantum_encoder/quantum_block_encoder.h"

#include "cabinet/codec.h"
#include "tools/quantum_encoder/quantum_encoder.h"

namespace {

class QuantumBlockEncoder final : public cabwriter::BlockEncoder {
public:
    // The QuantumEncoder constructor throws for window bits outside 10 to 21.
    explicit QuantumBlockEncoder(uint32_t windowBits) : windowBits_(windowBits), encoder_(windowBits) {}

    // A window of 21 bits gives 0x1502.
    uint16_t TypeWord() const override { return static_cast<uint16_t>(CODEC_TYPE_QUANTUM | windowBits_ << 8); }
    void StartFolder() override { encoder_.Reset(); }
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) override { return encoder_.EncodeBlock(block); }

private:
    uint32_t windowBits_;
    QuantumEncoder encoder_;
};

}  // namespace

std::unique_ptr<cabwriter::BlockEncoder> MakeQuantumBlockEncoder(uint32_t windowBits) {
    return std::make_unique<QuantumBlockEncoder>(windowBits);
}
