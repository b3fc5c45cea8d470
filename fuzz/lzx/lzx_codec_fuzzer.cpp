// The LZX codec alone. With the top bit of the first byte clear, the rest is a folder of hostile
// frames: records of [input size u16][output size u16][flags u8][input bytes], flag 1 resetting
// first. Each frame's input lies in a buffer of exactly its size, so any read past it is caught.
// With the top bit set, the rest is data that must come back unchanged through the encoder.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_map>
#include <vector>

#include "cabinet/codec.h"
#include "tools/lzx_encoder/lzx_encoder.h"

namespace {

// The decoders' memory. A freed block is kept (poisoned, so a use after free is still caught) and
// handed out again for the same size, zeroed as the product's host hands out memory, so every input
// starts alike. Mapping, faulting in and unmapping a fresh window of up to 2 MB per input cost as
// much as decoding a typical input.
struct BlockPool {
    std::unordered_map<void*, uint32_t> live;
    std::unordered_multimap<uint32_t, void*> idle;
};

// Never destroyed, so the kept blocks stay reachable for the leak check at exit.
BlockPool& Pool() {
    static auto* pool = new BlockPool;
    return *pool;
}

void* Alloc(uint32_t size) {
    BlockPool& pool = Pool();
    void* block;
    if (const auto idle = pool.idle.find(size); idle != pool.idle.end()) {
        block = idle->second;
        pool.idle.erase(idle);
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        std::memset(block, 0, size);
    } else if (!(block = std::calloc(1, size))) {
        return nullptr;
    }
    pool.live.emplace(block, size);
    return block;
}

void Free(void* block) {
    BlockPool& pool = Pool();
    const auto live = pool.live.find(block);
    if (live == pool.live.end()) std::abort();  // never handed out, or freed twice
    ASAN_POISON_MEMORY_REGION(block, live->second);
    pool.idle.emplace(live->second, block);
    pool.live.erase(live);
}

// One output buffer for the whole run; a fresh one per input was zeroed and faulted in every time.
std::vector<uint8_t>& Output() {
    static std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE + 1);
    return output;
}

struct Decoder {
    explicit Decoder(uint32_t windowBits) {
        uint32_t maxBlock = CAB_MAX_BLOCK_SIZE, maxInput = 0;
        LzxConfig config{1u << windowBits, 0};
        if (LzxCreate(&maxBlock, &config, Alloc, Free, &maxInput, &handle, nullptr, nullptr, nullptr, nullptr, nullptr) !=
            CODEC_OK) {
            std::abort();
        }
    }
    ~Decoder() {
        if (LzxDestroy(handle) != CODEC_OK || !Pool().live.empty()) std::abort();
    }
    CodecHandle handle = nullptr;
};

void HostileFrames(uint32_t windowBits, std::span<const uint8_t> rest) {
    Decoder decoder(windowBits);
    std::vector<uint8_t>& output = Output();
    while (rest.size() >= 5) {
        const uint32_t inputSize = std::min<uint32_t>(rest[0] | rest[1] << 8, static_cast<uint32_t>(rest.size() - 5));
        uint32_t outputSize = rest[2] | rest[3] << 8;
        if (rest[4] & 1) LzxReset(decoder.handle);
        std::vector<uint8_t> input(rest.begin() + 5, rest.begin() + 5 + inputSize);
        const CodecStatus status = LzxDecompress(decoder.handle, input.data(), inputSize, output.data(), &outputSize);
        if (status == CODEC_DATA_ERROR && outputSize != 0) std::abort();
        rest = rest.subspan(5 + inputSize);
    }
}

void RoundTrip(uint32_t windowBits, uint8_t flags, std::span<const uint8_t> data) {
    lzxenc::Options options;
    options.windowBits = windowBits;
    options.translationSize = flags & 1 ? 1u << (12 + flags % 12) : 0;
    static const lzxenc::BlockKind kKinds[] = {lzxenc::BlockKind::Verbatim, lzxenc::BlockKind::Aligned,
                                               lzxenc::BlockKind::Uncompressed};
    options.blockKinds = {kKinds[(flags >> 1) % 3], kKinds[(flags >> 3) % 3]};
    // Blocks of at least 2000 bytes keep the trees small enough for every frame to fit its limit.
    options.blockBytes = 2000 + (flags >> 5) * 9000;
    // One encoder for the whole run: setting up its hash tables costs more than encoding a small folder.
    static lzxenc::Encoder encoder(options);
    encoder.SetOptions(options);
    const auto frames = encoder.EncodeFolder(data);
    Decoder decoder(windowBits);
    std::vector<uint8_t>& output = Output();
    size_t done = 0;
    for (const auto& frame : frames) {
        uint32_t size = static_cast<uint32_t>(std::min<size_t>(CAB_MAX_BLOCK_SIZE, data.size() - done));
        if (LzxDecompress(decoder.handle, frame.data(), static_cast<uint32_t>(frame.size()), output.data(), &size) !=
                CODEC_OK ||
            std::memcmp(output.data(), data.data() + done, size) != 0) {
            std::abort();
        }
        done += size;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t windowBits = 15 + (data[0] & 0x7F) % 7;
    if (data[0] & 0x80) {
        RoundTrip(windowBits, data[1], std::span(data + 2, size - 2));
    } else {
        HostileFrames(windowBits, std::span(data + 1, size - 1));
    }
    return 0;
}
