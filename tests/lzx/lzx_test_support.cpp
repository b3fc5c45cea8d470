/*
 * Counts and limits allocations for LZX decoders and runs data through the encoder and decoder
 * frame by frame. Decoder hands CountingAlloc and CountingFree to the codec, so both work on the
 * same two file-wide counters. EncodeFrames and DecodeFrames are the two halves of a round trip,
 * and frames must be decoded in the order they were encoded.
 */
#include "tests/lzx/lzx_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lzxtest {

namespace {
int live = 0;
// Counts down to 0 and stays there, so with 2 the third request and those after it fail until
// FailAllocationsAfter is called again.
int allowed = -1;
}  // namespace

void* CountingAlloc(uint32_t size) {
    if (allowed == 0) return nullptr;
    if (allowed > 0) --allowed;
    void* memory = std::malloc(size);
    if (memory) ++live;
    return memory;
}

void CountingFree(void* memory) {
    if (memory) --live;
    std::free(memory);
}

int LiveAllocations() { return live; }
void FailAllocationsAfter(int successes) { allowed = successes; }

// Uses EXPECT_EQ because a constructor cannot contain gtest's ASSERT macros, which return from the
// function.
Decoder::Decoder(uint32_t windowBits, uint32_t maxBlockSize) {
    uint32_t maxInput = 0;
    LzxConfig config{1u << windowBits, 0};
    EXPECT_EQ(LzxCreate(&maxBlockSize, &config, CountingAlloc, CountingFree, &maxInput, &handle_, nullptr, nullptr,
                        nullptr, nullptr, nullptr),
              CODEC_OK);
}

Decoder::~Decoder() {
    if (handle_) {
        EXPECT_EQ(LzxDestroy(handle_), CODEC_OK);
    }
}

CodecStatus Decoder::Frame(const std::vector<uint8_t>& input, uint32_t size, std::vector<uint8_t>& output,
                           uint32_t& produced) {
    // The 0xCC fill makes bytes the codec never wrote stand out.
    output.assign(size, 0xCC);
    // Goes in as the room in the output and comes back as the count written.
    produced = size;
    return LzxDecompress(handle_, input.data(), static_cast<uint32_t>(input.size()), output.data(), &produced);
}

CodecStatus Decoder::Reset() { return LzxReset(handle_); }

std::vector<std::vector<uint8_t>> EncodeFrames(std::span<const uint8_t> data, const lzxenc::Options& options,
                                               bool frameByFrame) {
    lzxenc::Encoder encoder(options);
    if (!frameByFrame) return encoder.EncodeFolder(data);
    std::vector<std::vector<uint8_t>> frames;
    // The last frame takes the rest: 70000 bytes give 32768, 32768 and 4464.
    for (size_t at = 0; at < data.size(); at += lzxenc::kFrameBytes) {
        frames.push_back(encoder.EncodeFrame(data.subspan(at, std::min<size_t>(lzxenc::kFrameBytes, data.size() - at))));
    }
    return frames;
}

std::vector<uint8_t> DecodeFrames(const std::vector<std::vector<uint8_t>>& frames, size_t totalSize,
                                  uint32_t windowBits) {
    Decoder decoder(windowBits);
    std::vector<uint8_t> out, frame;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Derived from what is already decoded, so a short frame must end the loop or later sizes
        // would be wrong.
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(lzxenc::kFrameBytes, totalSize - out.size()));
        uint32_t produced = 0;
        EXPECT_EQ(decoder.Frame(frames[i], size, frame, produced), CODEC_OK) << "frame " << i;
        EXPECT_EQ(produced, size) << "frame " << i;
        if (produced != size) break;
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

}  // namespace lzxtest
