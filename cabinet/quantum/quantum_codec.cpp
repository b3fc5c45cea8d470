// The four Quantum codec operations around the one process-wide decoder state.
#include <cstring>

#include "cabinet/codec.h"
#include "cabinet/quantum/quantum_decoder.h"
#include "cabinet/quantum/quantum_slots.h"

namespace {

// Headroom added to the block size when the largest input is reported: a block size of 1000 gives
// an input limit of 11240.
constexpr uint32_t kInputAllowance = 10240;

// Zeroed at start, so a null current marks the state as free until a create succeeds.
QuantumDecoderState gState{};

// The handle must carry the signature and be the one that owns the state.
QuantumHandleRecord* OwnedHandle(CodecHandle handle) {
    auto* record = static_cast<QuantumHandleRecord*>(handle);
    if (!record || record->signature != QUANTUM_SIGNATURE || record != gState.current) {
        return nullptr;
    }
    return record;
}

// Needs gState.current set already, since the callbacks are read through it. The mask works
// because the size is a power of two: 10 bits give size 1024 and mask 1023. When the window can't
// be allocated whole, the paged window takes over, and gState.window stays null to say so.
bool InitDecoder(uint32_t windowBits) {
    gState.total = 0;
    gState.pagingFailed = false;
    gState.windowBits = windowBits;
    gState.windowSize = uint32_t{1} << windowBits;
    gState.windowMask = gState.windowSize - 1;
    gState.windowPos = 0;
    const QuantumHost& host = gState.current->host;
    gState.window = static_cast<uint8_t*>(host.alloc(gState.windowSize));
    if (gState.window) {
        // Matches reaching back before the first byte read zeros rather than stale heap memory.
        std::memset(gState.window, 0, gState.windowSize);
    } else if (!gState.pagedWindow.Open(&host, gState.windowSize)) {
        return false;
    }
    QuantumModelSetInit(gState.models, windowBits);
    return true;
}

}  // namespace

CodecStatus QuantumCreate(uint32_t* maxBlockSize, const QuantumConfig* config, CabAllocFn alloc, CabFreeFn free,
                          uint32_t* maxInputSize, CodecHandle* handleOut, CabOpenFn open, CabReadFn read,
                          CabWriteFn write, CabCloseFn close, CabSeekFn seek) {
    if (config->windowBits < kQuantumMinWindowBits || config->windowBits > kQuantumMaxWindowBits) {
        return CODEC_BAD_CONFIG;
    }
    // Zero or an oversized request becomes the maximum, and the caller reads the adopted value
    // back through the same pointer.
    if (*maxBlockSize == 0 || *maxBlockSize > CAB_MAX_BLOCK_SIZE) {
        *maxBlockSize = CAB_MAX_BLOCK_SIZE;
    }
    *maxInputSize = *maxBlockSize + kInputAllowance;
    // Without a place for the handle the call only reports sizes. It returns before the state is
    // looked at, so it succeeds even while another handle is live.
    if (!handleOut) {
        return CODEC_OK;
    }
    *handleOut = nullptr;
    if (gState.current) {
        return CODEC_NO_MEMORY;  // the one decoder state is taken by a live handle
    }
    auto* record = static_cast<QuantumHandleRecord*>(alloc(sizeof(QuantumHandleRecord)));
    if (!record) {
        return CODEC_NO_MEMORY;
    }
    *record = {QUANTUM_SIGNATURE, {alloc, free, open, read, write, close, seek}, *maxBlockSize, config->cpuType};
    // Set before InitDecoder, which takes the callbacks from here. On failure it must go back to
    // null, or later creates would be refused.
    gState.current = record;
    if (!InitDecoder(config->windowBits)) {
        gState.current = nullptr;
        free(record);
        return CODEC_NO_MEMORY;
    }
    *handleOut = record;
    return CODEC_OK;
}

CodecStatus QuantumDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                              uint32_t* outputSize) {
    const QuantumHandleRecord* record = OwnedHandle(handle);
    if (!record) {
        return CODEC_BAD_HANDLE;
    }
    // The limit is the one settled at creation, after any adjustment there.
    if (*outputSize > record->maxBlockSize) {
        return CODEC_BLOCK_TOO_BIG;
    }
    // After a paging failure the pages no longer match the stream; nothing decodes until reset.
    if (gState.pagingFailed) {
        return CODEC_DATA_ERROR;
    }
    return QuantumDecodeBlock(gState, input, inputSize, output, *outputSize) ? CODEC_OK : CODEC_DATA_ERROR;
}

// Keeps the handle and whichever window was allocated, and starts a new stream: position and total
// return to 0, and the models are rebuilt from the stored windowBits.
CodecStatus QuantumReset(CodecHandle handle) {
    if (!OwnedHandle(handle)) {
        return CODEC_BAD_HANDLE;
    }
    gState.total = 0;
    gState.pagingFailed = false;
    gState.windowPos = 0;
    if (!gState.window) {
        gState.pagedWindow.Restart();
    }
    QuantumModelSetInit(gState.models, gState.windowBits);
    return CODEC_OK;
}

CodecStatus QuantumDestroy(CodecHandle handle) {
    QuantumHandleRecord* record = OwnedHandle(handle);
    if (!record) {
        return CODEC_BAD_HANDLE;
    }
    // The window goes before the record because the paged window holds a pointer to the callbacks
    // inside that record and calls them in Close.
    if (gState.window) {
        record->host.free(gState.window);
        gState.window = nullptr;
    } else {
        gState.pagedWindow.Close();
    }
    record->signature = 0;
    gState.current = nullptr;
    record->host.free(record);
    return CODEC_OK;
}
