/*
 * Lets the cabinet writer drive the LZX encoder by forwarding each block to EncodeFrame, so that
 * open blocks, trees and match history carry over from one block to the next until StartFolder.
 */
#include "tools/lzx_encoder/lzx_block_encoder.h"

namespace lzxenc {

namespace {

class LzxBlockEncoder final : public cabwriter::BlockEncoder {
public:
    explicit LzxBlockEncoder(const Options& options) : encoder_(options) {}
    uint16_t TypeWord() const override { return encoder_.TypeWord(); }
    void StartFolder() override { encoder_.StartFolder(); }
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) override { return encoder_.EncodeFrame(block); }

private:
    Encoder encoder_;
};

}  // namespace

std::unique_ptr<cabwriter::BlockEncoder> MakeLzxBlockEncoder(const Options& options) {
    return std::make_unique<LzxBlockEncoder>(options);
}

}  // namespace lzxenc
