// The Quantum decoder's working state, shared by its codec operations and its block decoder. There
// is one state for the whole process, so one Quantum handle at a time: creating a second handle
// while one exists is refused, and only the owning handle is accepted by the other operations.
#pragma once

#include <cstdint>

#include "cabinet/codec.h"
#include "cabinet/quantum/quantum_host.h"
#include "cabinet/quantum/quantum_model.h"
#include "cabinet/quantum/quantum_paged_window.h"

struct QuantumHandleRecord {
    uint32_t signature;
    QuantumHost host;
    uint32_t maxBlockSize;
    uint32_t cpuType;  // kept, never used
};

struct QuantumDecoderState {
    QuantumHandleRecord* current;  // the one live handle, or null
    uint32_t windowBits;
    uint32_t windowSize;
    uint32_t windowMask;
    uint8_t* window;  // null while the paged window serves
    uint32_t windowPos;
    QuantumPagedWindow pagedWindow;
    uint32_t total;  // bytes decoded since the folder started
    bool pagingFailed;  // stays set until the next reset
    QuantumModelSet models;
};

// Decodes one block of exactly outputSize bytes; false when the block failed.
bool QuantumDecodeBlock(QuantumDecoderState& state, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                        uint32_t outputSize);
