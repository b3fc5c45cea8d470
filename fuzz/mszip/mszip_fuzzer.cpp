// The MSZIP codec alone, two ways, chosen by the first input byte. Raw: the rest is cut into data
// blocks, each led by a two-byte length and given the "CK" signature, and decoded through one
// handle and one output buffer, as the reader does; nothing may crash, leak or overrun. Round
// trip: the rest is compressed by zlib (level and strategy from the first byte) into blocks that
// share their history, and must decode to exactly the input.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cabinet/codec.h"
#include "tests/cabinet/memory_host.h"

namespace {

struct Codec {
    cabtest::MemoryHost host;
    CodecHandle handle = nullptr;
    uint32_t maxBlock;
    uint32_t maxInput = 0;
    explicit Codec(uint32_t blockSize) : maxBlock(blockSize) {
        if (MszipCreate(&maxBlock, cabtest::MemoryHost::Alloc, cabtest::MemoryHost::Free, &maxInput, &handle) !=
            CODEC_OK)
            std::abort();
    }
    ~Codec() {
        if (MszipDestroy(handle) != CODEC_OK || host.liveAllocations != 0) std::abort();
    }
};

void DecodeRawBlocks(const uint8_t* data, size_t size, uint32_t blockSize) {
    Codec codec(blockSize);
    // Exactly the buffer sizes the codec asked for, so any overrun is caught.
    std::vector<uint8_t> input(codec.maxInput), output(codec.maxBlock);
    for (size_t at = 0; at + 2 <= size;) {
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        length = std::min(length, size - at);
        const auto blockBytes = static_cast<uint32_t>(std::min<size_t>(length + 2, codec.maxInput));
        input[0] = 'C';
        input[1] = 'K';
        std::memcpy(input.data() + 2, data + at, blockBytes - 2);
        at += length;
        uint32_t produced = codec.maxBlock;
        if (MszipDecompress(codec.handle, input.data(), blockBytes, output.data(), &produced) == CODEC_OK &&
            produced > codec.maxBlock)
            std::abort();
    }
}

void RoundTrip(uint8_t mode, const uint8_t* data, size_t size) {
    static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    Codec codec(CAB_MAX_BLOCK_SIZE);
    z_stream z{};
    if (deflateInit2(&z, (mode >> 1) % 10, Z_DEFLATED, -15, 9, kStrategies[(mode >> 5) % 5]) != Z_OK) std::abort();
    // The blocks of one folder share their history; the last may be short.
    std::vector<uint8_t> packed(CAB_MAX_BLOCK_SIZE * 2), output(CAB_MAX_BLOCK_SIZE);
    for (size_t at = 0; at < size; at += CAB_MAX_BLOCK_SIZE) {
        const size_t n = std::min<size_t>(CAB_MAX_BLOCK_SIZE, size - at);
        deflateReset(&z);
        if (at > 0) deflateSetDictionary(&z, data + at - CAB_MAX_BLOCK_SIZE, CAB_MAX_BLOCK_SIZE);
        packed[0] = 'C';
        packed[1] = 'K';
        z.next_in = const_cast<Bytef*>(data + at);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = packed.data() + 2;
        z.avail_out = static_cast<uInt>(packed.size() - 2);
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        const auto packedSize = static_cast<uint32_t>(packed.size() - z.avail_out);
        if (packedSize > codec.maxInput) break;  // incompressible: no valid MSZIP block
        uint32_t produced = CAB_MAX_BLOCK_SIZE;
        if (MszipDecompress(codec.handle, packed.data(), packedSize, output.data(), &produced) != CODEC_OK ||
            produced != n || std::memcmp(output.data(), data + at, n) != 0)
            std::abort();
    }
    deflateEnd(&z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        RoundTrip(data[0], data + 1, size - 1);
    else
        DecodeRawBlocks(data + 1, size - 1, (data[0] & 2) ? 4096 : CAB_MAX_BLOCK_SIZE);
    return 0;
}
