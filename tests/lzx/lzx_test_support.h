// Shared pieces of the LZX tests: counting allocation callbacks, a decoder instance that owns its
// handle, and encoding and decoding whole folders of frames.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cabinet/codec.h"
#include "tools/lzx_encoder/lzx_encoder.h"

namespace lzxtest {

// malloc and free that count live blocks, and an allocator that can be told to fail.
void* CountingAlloc(uint32_t size);
void CountingFree(void* memory);
int LiveAllocations();
void FailAllocationsAfter(int successes);  // -1: never fail

// One LZX decoder for the tests; destroyed with the object.
class Decoder {
public:
    explicit Decoder(uint32_t windowBits, uint32_t maxBlockSize = CAB_MAX_BLOCK_SIZE);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Decodes one frame of `size` bytes; `produced` gets what the codec wrote back.
    CodecStatus Frame(const std::vector<uint8_t>& input, uint32_t size, std::vector<uint8_t>& output,
                      uint32_t& produced);
    CodecStatus Reset();
    CodecHandle handle() const { return handle_; }

private:
    CodecHandle handle_ = nullptr;
};

// Encodes `data` in frames of 32768 bytes, the whole folder at once or frame by frame.
std::vector<std::vector<uint8_t>> EncodeFrames(std::span<const uint8_t> data, const lzxenc::Options& options,
                                               bool frameByFrame = false);
// Decodes the frames with a fresh decoder and returns the output; fails the test on any error.
std::vector<uint8_t> DecodeFrames(const std::vector<std::vector<uint8_t>>& frames, size_t totalSize,
                                  uint32_t windowBits);

}  // namespace lzxtest
