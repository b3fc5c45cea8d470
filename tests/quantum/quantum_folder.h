// Encoding a folder into Quantum blocks and decoding them again through the codec, block by block,
// each into a buffer of exactly its size so that the sanitizers see any overrun.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cabinet/codec.h"
#include "tools/quantum_encoder/quantum_encoder.h"

namespace quantum_test {

struct EncodedBlock {
    std::vector<uint8_t> bytes;
    uint32_t size;  // uncompressed
};

std::vector<EncodedBlock> EncodeFolder(QuantumEncoder& encoder, std::span<const uint8_t> data,
                                       uint32_t blockSize = CAB_MAX_BLOCK_SIZE);

// The status of every block, decoded in order; the output of the blocks is appended to out.
std::vector<CodecStatus> DecodeFolder(CodecHandle handle, const std::vector<EncodedBlock>& blocks,
                                      std::vector<uint8_t>& out);

// True when every status is CODEC_OK.
bool AllOk(const std::vector<CodecStatus>& statuses);

}  // namespace quantum_test
