/*
 * Cuts data into blocks for one encoder and feeds them in the same order to one codec handle,
 * because the state built by earlier blocks carries over into later ones.
 */
#include "tests/quantum/quantum_folder.h"

#include <algorithm>

namespace quantum_test {

std::vector<EncodedBlock> EncodeFolder(QuantumEncoder& encoder, std::span<const uint8_t> data, uint32_t blockSize) {
    std::vector<EncodedBlock> blocks;
    for (std::size_t pos = 0; pos < data.size(); pos += blockSize) {
        const auto size = static_cast<uint32_t>(std::min<std::size_t>(blockSize, data.size() - pos));
        blocks.push_back({encoder.EncodeBlock(data.subspan(pos, size)), size});
    }
    return blocks;
}

std::vector<CodecStatus> DecodeFolder(CodecHandle handle, const std::vector<EncodedBlock>& blocks,
                                      std::vector<uint8_t>& out) {
    std::vector<CodecStatus> statuses;
    for (const EncodedBlock& block : blocks) {
        std::vector<uint8_t> output(block.size);
        uint32_t outputSize = block.size;
        statuses.push_back(QuantumDecompress(handle, block.bytes.data(), static_cast<uint32_t>(block.bytes.size()),
                                             output.data(), &outputSize));
        // A failed block is appended too and decoding goes on, so that block i keeps its offset in
        // out and the caller sees the status of the later blocks.
        out.insert(out.end(), output.begin(), output.end());
    }
    return statuses;
}

bool AllOk(const std::vector<CodecStatus>& statuses) {
    return std::all_of(statuses.begin(), statuses.end(), [](CodecStatus s) { return s == CODEC_OK; });
}

}  // namespace quantum_test
