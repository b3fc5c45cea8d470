// The MSZIP encoder: zlib's raw Deflate per block, primed with the folder's previous 32 KB so
// that matches may reach back into the preceding block, as the decoder's shared history allows.
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "cabinet/codec.h"
#include "tools/cabwriter/block_encoder.h"

namespace cabwriter {

namespace {

// "CK", then a final stored block: the fallback when Deflate would not fit the decoder's input limit.
std::vector<uint8_t> StoredMszipBlock(std::span<const uint8_t> block) {
    const auto len = static_cast<uint16_t>(block.size());
    const auto nlen = static_cast<uint16_t>(~len);
    std::vector<uint8_t> out(7 + block.size());
    out[0] = 'C';
    out[1] = 'K';
    out[2] = 0x01;  // final stored block
    out[3] = static_cast<uint8_t>(len);
    out[4] = static_cast<uint8_t>(len >> 8);
    out[5] = static_cast<uint8_t>(nlen);
    out[6] = static_cast<uint8_t>(nlen >> 8);
    std::copy(block.begin(), block.end(), out.begin() + 7);
    return out;
}

class MszipEncoder final : public BlockEncoder {
public:
    explicit MszipEncoder(int level) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("cannot set up the Deflate compressor (zlib level " + std::to_string(level) + ")");
    }
    ~MszipEncoder() override { deflateEnd(&stream_); }
    MszipEncoder(const MszipEncoder&) = delete;
    MszipEncoder& operator=(const MszipEncoder&) = delete;

    uint16_t TypeWord() const override { return CODEC_TYPE_MSZIP; }
    void StartFolder() override { history_.clear(); }

    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block) override {
        if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("cannot reset the Deflate compressor");
        if (!history_.empty() &&
            deflateSetDictionary(&stream_, history_.data(), static_cast<uInt>(history_.size())) != Z_OK)
            throw std::runtime_error("cannot give the Deflate compressor its dictionary");
        std::vector<uint8_t> out(2 + deflateBound(&stream_, static_cast<uLong>(block.size())));
        out[0] = 'C';
        out[1] = 'K';
        stream_.next_in = const_cast<Bytef*>(block.data());
        stream_.avail_in = static_cast<uInt>(block.size());
        stream_.next_out = out.data() + 2;
        stream_.avail_out = static_cast<uInt>(out.size() - 2);
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("Deflate did not finish a block");
        out.resize(out.size() - stream_.avail_out);
        // The decoder keeps the history as one block's worth of bytes.
        history_.assign(block.begin(), block.end());
        if (out.size() > block.size() + kMszipInputSlack) return StoredMszipBlock(block);
        return out;
    }

private:
    static constexpr size_t kMszipInputSlack = 12;
    z_stream stream_{};
    std::vector<uint8_t> history_;
};

}  // namespace

std::unique_ptr<BlockEncoder> MakeMszipEncoder(int level) { return std::make_unique<MszipEncoder>(level); }

}  // namespace cabwriter
