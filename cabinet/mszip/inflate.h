// Decoding of the raw Deflate data of one data block into the caller's output buffer, which also
// serves as the history: bytes below the output position are this call's, bytes at and above it
// still hold the previous block's output. Never allocates; tables live in caller-owned memory.
#pragma once

#include <cstdint>

#include "cabinet/mszip/huffman_table.h"

namespace mszip {

struct FixedTables {
    TableEntry litLen[1u << kLitLenRootBits];
    TableEntry distance[1u << kDistanceRootBits];
};

struct DynamicTables {
    TableEntry litLen[kLitLenTableRoom];
    TableEntry distance[kDistanceTableRoom];
    TableEntry codeLength[kCodeLengthTableRoom];
};

// The tables of Deflate's fixed codes (block type 1).
void BuildFixedTables(FixedTables* fixed);

// Decodes blocks until one with the final bit ends or `room` bytes have been produced. A match
// reaching before position 0 continues from the end of the historySize-byte buffer. Input past
// inputSize reads as zero bits. False on data that cannot be decoded; *produced is set on success.
bool InflateBlocks(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t room, uint32_t historySize,
                   const FixedTables& fixed, DynamicTables* dynamic, uint32_t* produced);

}  // namespace mszip
