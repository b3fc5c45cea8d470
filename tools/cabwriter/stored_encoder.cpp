// The stored "encoder": a block's bytes unchanged.
#include "tools/cabwriter/block_encoder.h"

#include "cabinet/codec.h"

namespace cabwriter {

namespace {

// Keeps no state between blocks, so StartFolder has nothing to reset. The result is a copy that
// does not depend on the caller's buffer; an empty block gives an empty vector.
class StoredEncoder final : public BlockEncoder {
public:
    uint16_t TypeWord() const override { return CODEC_TYPE_STORED; }
    void StartFolder() override {}
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) override {
        return std::vector<uint8_t>(block.begin(), block.end());
    }
};

}  // namespace

std::unique_ptr<BlockEncoder> MakeStoredEncoder() { return std::make_unique<StoredEncoder>(); }

}  // namespace cabwriter
