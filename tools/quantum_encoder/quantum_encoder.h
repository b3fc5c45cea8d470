// A Quantum encoder for tests, benchmarks and the cabinet writer: compresses a folder block by
// block with a hash-chain matcher, lazy by one byte, through the same models as the decoder.
// Matches never reach before the folder's first byte nor past the end of the block being
// produced, and selectors 4 and 5 are used only within the reach of their position models.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cabinet/quantum/quantum_model.h"
#include "tools/quantum_encoder/quantum_arithmetic_encoder.h"

class QuantumEncoder {
public:
    // windowBits 10 to 21; throws std::runtime_error otherwise.
    explicit QuantumEncoder(uint32_t windowBits);

    // Compresses the folder's next block (at most 32768 bytes); window and models run on.
    std::vector<uint8_t> EncodeBlock(std::span<const uint8_t> block);
    // Starts a new folder.
    void Reset();

    // Item by item, for hand-made streams: nothing is checked against a block or the folder, and
    // the matcher's history is not kept, so these do not mix with EncodeBlock.
    void EncodeLiteral(uint8_t byte);
    // Selector 4 for length 3, 5 for length 4, else 6.
    void EncodeMatch(uint32_t length, uint32_t offset);
    std::vector<uint8_t> FinishBlock();

private:
    struct Match {
        uint32_t length;
        uint32_t offset;
    };

    Match FindMatch(std::size_t pos, std::size_t end) const;
    bool Encodable(uint32_t length, uint32_t offset) const;
    void InsertUpTo(std::size_t pos);
    void EncodeOffset(QuantumModel& model, uint32_t offset);

    uint32_t windowBits_;
    uint32_t windowSize_;
    QuantumModelSet models_{};
    QuantumArithmeticEncoder coder_;
    std::vector<uint8_t> history_;  // the folder so far
    std::vector<int32_t> head_;     // per hash: the latest position, or -1
    std::vector<int32_t> prev_;     // per position: the previous one with the same hash
    std::size_t inserted_ = 0;
};
