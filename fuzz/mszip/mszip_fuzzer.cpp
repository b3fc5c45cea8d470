// Feeds arbitrary bytes to the MSZIP codec as a folder's data blocks: the input is cut into
// blocks, each led by a two-byte length, and every block gets the "CK" signature so the Deflate
// decoder itself is exercised. Decoding shares one handle and one output buffer, as in the reader.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cabinet/codec.h"
#include "tests/cabinet/memory_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cabtest::MemoryHost host;
    uint32_t maxBlock = size > 0 && (data[0] & 1) ? 4096 : CAB_MAX_BLOCK_SIZE, maxInput = 0;
    CodecHandle handle = nullptr;
    if (MszipCreate(&maxBlock, cabtest::MemoryHost::Alloc, cabtest::MemoryHost::Free, &maxInput, &handle) != CODEC_OK)
        std::abort();
    // Exactly the buffer sizes the codec asked for, so any overrun is caught.
    std::vector<uint8_t> input(maxInput), output(maxBlock);
    size_t at = size > 0 ? 1 : 0;
    while (at + 2 <= size) {
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        length = std::min(length, size - at);
        const uint32_t blockSize = static_cast<uint32_t>(std::min<size_t>(length + 2, maxInput));
        input[0] = 'C';
        input[1] = 'K';
        std::memcpy(input.data() + 2, data + at, blockSize - 2);
        at += length;
        uint32_t produced = maxBlock;
        if (MszipDecompress(handle, input.data(), blockSize, output.data(), &produced) == CODEC_OK &&
            produced > maxBlock)
            std::abort();
    }
    if (MszipDestroy(handle) != CODEC_OK || host.liveAllocations != 0) std::abort();
    return 0;
}
