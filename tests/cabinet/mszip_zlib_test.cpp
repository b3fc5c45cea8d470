// MSZIP blocks made by zlib with every strategy and several levels decode to the original bytes,
// with each block's history primed from the block before it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "cabinet/codec.h"
#include "tests/cabinet/memory_host.h"
#include "tests/cabinet/test_data.h"
#include "tools/cabwriter/block_encoder.h"

namespace cabtest {
namespace {

constexpr uint32_t kBlock = CAB_MAX_BLOCK_SIZE;

// Returns 'CK' followed by one finished raw deflate stream. An empty dictionary stands for the
// first block, which has no history.
std::vector<uint8_t> DeflateBlock(const uint8_t* data, size_t size, const std::vector<uint8_t>& dictionary, int level,
                                  int strategy) {
    z_stream z{};
    // Negative window bits give raw deflate, with no zlib header or trailer, and a 32 KB window.
    // The 9 is zlib's highest memory level.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    // The dictionary itself is not written to the output, so the stream decodes only if the
    // decoder still holds the same bytes.
    if (!dictionary.empty()) deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    // deflateBound leaves room for the whole stream in a single Z_FINISH call, so anything but
    // Z_STREAM_END below is a failure.
    std::vector<uint8_t> out(2 + deflateBound(&z, static_cast<uLong>(size)));
    out[0] = 'C';
    out[1] = 'K';
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data() + 2;
    z.avail_out = static_cast<uInt>(out.size() - 2);
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // avail_out counts only the unused tail, so the two signature bytes stay in the size.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Decodes the blocks through one handle and one output buffer, as the reader does.
std::vector<uint8_t> DecodeBlocks(const std::vector<std::vector<uint8_t>>& blocks) {
    MemoryHost host;
    uint32_t maxBlock = kBlock, maxInput = 0;
    CodecHandle handle = nullptr;
    EXPECT_EQ(MszipCreate(&maxBlock, MemoryHost::Alloc, MemoryHost::Free, &maxInput, &handle), CODEC_OK);
    std::vector<uint8_t> buffer(kBlock), result;
    for (const auto& block : blocks) {
        // Goes in as the room in the buffer and comes back as the decoded size, so it is set again
        // for each block.
        uint32_t produced = kBlock;
        EXPECT_EQ(MszipDecompress(handle, block.data(), static_cast<uint32_t>(block.size()), buffer.data(), &produced),
                  CODEC_OK);
        result.insert(result.end(), buffer.begin(), buffer.begin() + produced);
    }
    MszipDestroy(handle);
    return result;
}

TEST(MszipWithZlib, EveryStrategyAndLevelDecodes) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (Content kind : {Content::Random, Content::Text, Content::Binary}) {
        // Five full blocks and a last one of 1234 bytes.
        const std::vector<uint8_t> data = MakeContent(kind, 5 * kBlock + 1234, 7);
        for (int strategy : strategies) {
            // Level 0 stores the bytes uncompressed; at the others, Z_HUFFMAN_ONLY uses no
            // matches, Z_RLE only matches at distance one, and Z_FIXED no dynamic Huffman codes.
            for (int level : {0, 1, 6, 9}) {
                std::vector<std::vector<uint8_t>> blocks;
                std::vector<uint8_t> dictionary;
                for (size_t at = 0; at < data.size(); at += kBlock) {
                    const size_t n = std::min<size_t>(kBlock, data.size() - at);
                    blocks.push_back(DeflateBlock(data.data() + at, n, dictionary, level, strategy));
                    // Replaced, not extended: the history is the plain bytes of the block just
                    // before.
                    dictionary.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                                      data.begin() + static_cast<std::ptrdiff_t>(at + n));
                }
                EXPECT_EQ(DecodeBlocks(blocks), data)
                    << ContentName(kind) << " strategy " << strategy << " level " << level;
            }
        }
    }
}

TEST(MszipWithZlib, WriterEncoderStaysWithinTheInputLimit) {
    for (Content kind : {Content::Random, Content::Text, Content::Binary}) {
        // A whole number of blocks, because subspan with a count must not reach past the end.
        const std::vector<uint8_t> data = MakeContent(kind, 3 * kBlock, 11);
        auto encoder = cabwriter::MakeMszipEncoder();
        encoder->StartFolder();
        std::vector<std::vector<uint8_t>> blocks;
        for (size_t at = 0; at < data.size(); at += kBlock) {
            blocks.push_back(encoder->EncodeBlock(std::span(data).subspan(at, kBlock)));
            EXPECT_LE(blocks.back().size(), kBlock + 12) << ContentName(kind);
        }
        EXPECT_EQ(DecodeBlocks(blocks), data) << ContentName(kind);
    }
}

}  // namespace
}  // namespace cabtest
