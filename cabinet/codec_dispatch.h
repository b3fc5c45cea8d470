// The one place where the reader finds a codec's four operations from a folder's type word.
// Each codec gets a uniform create that takes the type word and the host callbacks and builds its
// own configuration record. A codec this build does not contain has no entry.
#pragma once

#include <cstdint>

#include "cabinet/codec.h"

// Everything a codec may need from the host, as the reader was given it.
struct CodecHost : CabHostCallbacks {
    int32_t cpuType;
};

struct CodecOps {
    // Create as the codec contract says; handleOut == nullptr makes it a size query.
    CodecStatus (*create)(uint16_t typeCompress, const CodecHost& host, uint32_t* maxBlockSize,
                          uint32_t* maxInputSize, CodecHandle* handleOut);
    CodecStatus (*decompress)(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                              uint32_t* outputSize);
    CodecStatus (*reset)(CodecHandle handle);
    CodecStatus (*destroy)(CodecHandle handle);
};

// The operations for codec number `codec` (bits 0-3 of a type word: MSZIP, Quantum or LZX), or
// nullptr when this build has no such codec; the reader then fails as if its create had failed.
const CodecOps* FindCodecOps(uint16_t codec);
