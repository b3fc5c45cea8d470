// The LZX codec alone. With the top bit of the first byte clear, the rest is a folder of hostile
// frames: records of [input size u16][output size u16][flags u8][input bytes], flag 1 resetting
// first. Each frame's input lies in a buffer of exactly its size, so any read past it is caught.
// With the top bit set, the rest is data that must come back unchanged through the encoder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "cabinet/codec.h"
#include "tools/lzx_encoder/lzx_encoder.h"

namespace {

void* Alloc(uint32_t size) { return std::malloc(size); }
void Free(void* memory) { std::free(memory); }

struct Decoder {
    explicit Decoder(uint32_t windowBits) {
        uint32_t maxBlock = CAB_MAX_BLOCK_SIZE, maxInput = 0;
        LzxConfig config{1u << windowBits, 0};
        if (LzxCreate(&maxBlock, &config, Alloc, Free, &maxInput, &handle, nullptr, nullptr, nullptr, nullptr, nullptr) !=
            CODEC_OK) {
            std::abort();
        }
    }
    ~Decoder() { LzxDestroy(handle); }
    CodecHandle handle = nullptr;
};

void HostileFrames(uint32_t windowBits, std::span<const uint8_t> rest) {
    Decoder decoder(windowBits);
    std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE + 1);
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
    const auto frames = lzxenc::Encoder(options).EncodeFolder(data);
    Decoder decoder(windowBits);
    std::vector<uint8_t> output(CAB_MAX_BLOCK_SIZE);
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
