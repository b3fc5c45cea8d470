// The four codec operations of LZX: the handle with its signature and the host's callbacks, and
// the decoder state behind it. Window sizes outside 2^15 to 2^21 are refused at creation.
#include <new>

#include "cabinet/codec.h"
#include "cabinet/lzx/lzx_state.h"

namespace {

// Added to maxBlockSize for the largest compressed frame.
constexpr uint32_t kInputAllowance = 6144;

struct LzxHandle {
    uint32_t signature;
    CabHostCallbacks host;  // the file callbacks are kept for the contract; LZX never uses files
    uint32_t maxBlockSize;
    uint32_t reserved;
    lzx::State* state;
};

LzxHandle* Checked(CodecHandle handle) {
    auto* lzx = static_cast<LzxHandle*>(handle);
    return lzx && lzx->signature == LZX_SIGNATURE ? lzx : nullptr;
}

}  // namespace

CodecStatus LzxCreate(uint32_t* maxBlockSize, const LzxConfig* config, CabAllocFn alloc, CabFreeFn free,
                      uint32_t* maxInputSize, CodecHandle* handleOut, CabOpenFn open, CabReadFn read,
                      CabWriteFn write, CabCloseFn close, CabSeekFn seek) {
    if (!maxBlockSize || !maxInputSize) return CODEC_BAD_CONFIG;
    *maxInputSize = *maxBlockSize + kInputAllowance;
    if (!handleOut) return CODEC_OK;
    *handleOut = nullptr;
    if (!config || !alloc || !free) return CODEC_BAD_CONFIG;

    auto* handle = static_cast<LzxHandle*>(alloc(sizeof(LzxHandle)));
    if (!handle) return CODEC_NO_MEMORY;
    void* stateMemory = alloc(sizeof(lzx::State));
    if (!stateMemory) {
        free(handle);
        return CODEC_NO_MEMORY;
    }
    *handle = LzxHandle{LZX_SIGNATURE, {alloc, free, open, read, write, close, seek}, *maxBlockSize,
                        config->reserved, new (stateMemory) lzx::State{}};

    const uint32_t windowSize = config->windowSize;
    const bool powerOfTwo = windowSize != 0 && (windowSize & (windowSize - 1)) == 0;
    const bool supported = windowSize >= 1u << lzx::kMinWindowBits && windowSize <= 1u << lzx::kMaxWindowBits;
    uint8_t* window = powerOfTwo && supported ? static_cast<uint8_t*>(alloc(windowSize + lzx::kWindowSlack)) : nullptr;
    if (!window) {
        free(stateMemory);
        free(handle);
        // Any power of two outside the supported range is a configuration the decoder cannot serve.
        return powerOfTwo && !supported ? CODEC_BAD_CONFIG : CODEC_NO_MEMORY;
    }
    lzx::InitState(*handle->state, window, windowSize);
    *handleOut = handle;
    return CODEC_OK;
}

CodecStatus LzxDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                          uint32_t* outputSize) {
    LzxHandle* lzx = Checked(handle);
    if (!lzx) return CODEC_BAD_HANDLE;
    if (*outputSize > lzx->maxBlockSize) return CODEC_BLOCK_TOO_BIG;
    if (!lzx::DecodeFrame(*lzx->state, input, inputSize, output, *outputSize)) {
        *outputSize = 0;
        return CODEC_DATA_ERROR;
    }
    return CODEC_OK;
}

CodecStatus LzxReset(CodecHandle handle) {
    LzxHandle* lzx = Checked(handle);
    if (!lzx) return CODEC_BAD_HANDLE;
    lzx::ResetState(*lzx->state);
    return CODEC_OK;
}

CodecStatus LzxDestroy(CodecHandle handle) {
    LzxHandle* lzx = Checked(handle);
    if (!lzx) return CODEC_BAD_HANDLE;
    const CabFreeFn free = lzx->host.free;
    free(lzx->state->window);
    lzx->signature = 0;
    free(lzx->state);
    free(lzx);
    return CODEC_OK;
}
