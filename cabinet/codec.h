// The contract between the cabinet reader and its decompressors: the host callbacks through which
// all of them get memory and files, the codec status values and signature words, the compression
// type word and the buffer sizes. Nothing in the cabinet library calls the platform directly; the
// host supplies these callbacks once and the reader hands the same ones to every codec.
#pragma once

#include <cstdint>

// Host callbacks. A failing open, read, write, close or seek returns -1; a failing alloc returns
// nullptr.
using CabAllocFn = void* (*)(uint32_t size);
using CabFreeFn = void (*)(void* memory);
using CabOpenFn = int32_t (*)(const char* name, uint32_t openFlags, uint32_t permissionMode);
using CabReadFn = int32_t (*)(int32_t handle, void* buffer, uint32_t count);
using CabWriteFn = int32_t (*)(int32_t handle, const void* buffer, uint32_t count);
using CabCloseFn = int32_t (*)(int32_t handle);
using CabSeekFn = int32_t (*)(int32_t handle, int32_t offset, int32_t origin);

// The seven callbacks together, as codecs and the reader keep them.
struct CabHostCallbacks {
    CabAllocFn alloc;
    CabFreeFn free;
    CabOpenFn open;
    CabReadFn read;
    CabWriteFn write;
    CabCloseFn close;
    CabSeekFn seek;
};

// Bits of the open flags and the permission mode, as the conventional run-time open function has them.
inline constexpr uint32_t CAB_OPEN_READ_ONLY = 0x0000;
inline constexpr uint32_t CAB_OPEN_WRITE_ONLY = 0x0001;
inline constexpr uint32_t CAB_OPEN_READ_WRITE = 0x0002;
inline constexpr uint32_t CAB_OPEN_APPEND = 0x0008;
inline constexpr uint32_t CAB_OPEN_CREATE = 0x0100;
inline constexpr uint32_t CAB_OPEN_TRUNCATE = 0x0200;
inline constexpr uint32_t CAB_OPEN_EXCLUSIVE = 0x0400;
inline constexpr uint32_t CAB_OPEN_TEXT = 0x4000;
inline constexpr uint32_t CAB_OPEN_BINARY = 0x8000;
inline constexpr uint32_t CAB_MODE_READ_WRITE = 0x0180;

inline constexpr int32_t CAB_SEEK_SET = 0;
inline constexpr int32_t CAB_SEEK_CUR = 1;
inline constexpr int32_t CAB_SEEK_END = 2;

// The result of every codec operation.
using CodecStatus = int32_t;
inline constexpr CodecStatus CODEC_OK = 0;
inline constexpr CodecStatus CODEC_NO_MEMORY = 1;
inline constexpr CodecStatus CODEC_BAD_HANDLE = 2;
inline constexpr CodecStatus CODEC_BLOCK_TOO_BIG = 3;
inline constexpr CodecStatus CODEC_DATA_ERROR = 4;
inline constexpr CodecStatus CODEC_BAD_CONFIG = 5;

// The first word of every codec handle; destroy clears it to 0.
inline constexpr uint32_t MSZIP_SIGNATURE = 0x4349444D;    // "MDIC"
inline constexpr uint32_t QUANTUM_SIGNATURE = 0x43494451;  // "QDIC"
inline constexpr uint32_t LZX_SIGNATURE = 0x4349444C;      // "LDIC"

// The compression type word of a folder: bits 0-3 the codec, bits 8-12 the window number.
inline constexpr uint16_t CODEC_TYPE_STORED = 0;
inline constexpr uint16_t CODEC_TYPE_MSZIP = 1;
inline constexpr uint16_t CODEC_TYPE_QUANTUM = 2;
inline constexpr uint16_t CODEC_TYPE_LZX = 3;
inline constexpr uint16_t CODEC_TYPE_UNSELECTED = 15;  // the reader's state without a codec

constexpr uint16_t CodecTypeOf(uint16_t typeCompress) { return typeCompress & 0x000F; }
constexpr uint32_t CodecWindowOf(uint16_t typeCompress) { return (typeCompress >> 8) & 0x1F; }

// The reader always asks for blocks of this many uncompressed bytes.
inline constexpr uint32_t CAB_MAX_BLOCK_SIZE = 0x8000;

struct QuantumConfig {
    uint32_t windowBits;
    uint32_t cpuType;  // passed through from the reader's creation, unused
};

struct LzxConfig {
    uint32_t windowSize;
    uint32_t reserved;  // left unset by the reader; stored, never used
};

// An opaque codec instance; each codec's handle record begins with its signature word.
using CodecHandle = void*;

// The four operations of each codec. Create with handleOut == nullptr is a size query that
// allocates nothing. Decompress writes from the start of the output buffer; for MSZIP
// *outputSize comes in as the buffer size, for Quantum and LZX as the exact size to produce.
CodecStatus MszipCreate(uint32_t* maxBlockSize, CabAllocFn alloc, CabFreeFn free, uint32_t* maxInputSize,
                        CodecHandle* handleOut);
CodecStatus MszipDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                            uint32_t* outputSize);
CodecStatus MszipReset(CodecHandle handle);
CodecStatus MszipDestroy(CodecHandle handle);

CodecStatus QuantumCreate(uint32_t* maxBlockSize, const QuantumConfig* config, CabAllocFn alloc, CabFreeFn free,
                          uint32_t* maxInputSize, CodecHandle* handleOut, CabOpenFn open, CabReadFn read,
                          CabWriteFn write, CabCloseFn close, CabSeekFn seek);
CodecStatus QuantumDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                              uint32_t* outputSize);
CodecStatus QuantumReset(CodecHandle handle);
CodecStatus QuantumDestroy(CodecHandle handle);

CodecStatus LzxCreate(uint32_t* maxBlockSize, const LzxConfig* config, CabAllocFn alloc, CabFreeFn free,
                      uint32_t* maxInputSize, CodecHandle* handleOut, CabOpenFn open, CabReadFn read,
                      CabWriteFn write, CabCloseFn close, CabSeekFn seek);
CodecStatus LzxDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                          uint32_t* outputSize);
CodecStatus LzxReset(CodecHandle handle);
CodecStatus LzxDestroy(CodecHandle handle);
