// The MSZIP codec: each data block is "CK" and a Deflate stream whose history is the reader's
// output buffer, so matches reach into the previous block of the folder.
#include <algorithm>
#include <cstring>

#include "cabinet/codec.h"
#include "cabinet/mszip/inflate.h"

namespace {

inline constexpr uint32_t kMszipInputSlack = 12;

struct MszipState {
    mszip::DynamicTables tables;
};

struct MszipHandle {
    uint32_t signature;
    CabFreeFn free;
    uint32_t maxBlockSize;
    MszipState* state;
};

// Built on the first create of the process and only read afterwards.
mszip::FixedTables gFixedTables;
bool gFixedTablesBuilt = false;

MszipHandle* Checked(CodecHandle handle) {
    auto* h = static_cast<MszipHandle*>(handle);
    return h != nullptr && h->signature == MSZIP_SIGNATURE ? h : nullptr;
}

}  // namespace

CodecStatus MszipCreate(uint32_t* maxBlockSize, CabAllocFn alloc, CabFreeFn free, uint32_t* maxInputSize,
                        CodecHandle* handleOut) {
    if (*maxBlockSize == 0 || *maxBlockSize > CAB_MAX_BLOCK_SIZE) *maxBlockSize = CAB_MAX_BLOCK_SIZE;
    *maxInputSize = *maxBlockSize + kMszipInputSlack;
    if (handleOut == nullptr) return CODEC_OK;

    *handleOut = nullptr;
    auto* handle = static_cast<MszipHandle*>(alloc(sizeof(MszipHandle)));
    if (handle == nullptr) return CODEC_NO_MEMORY;
    auto* state = static_cast<MszipState*>(alloc(sizeof(MszipState)));
    if (state == nullptr) {
        free(handle);
        return CODEC_NO_MEMORY;
    }
    std::memset(state, 0, sizeof(MszipState));
    if (!gFixedTablesBuilt) {
        mszip::BuildFixedTables(&gFixedTables);
        gFixedTablesBuilt = true;
    }
    *handle = MszipHandle{MSZIP_SIGNATURE, free, *maxBlockSize, state};
    *handleOut = handle;
    return CODEC_OK;
}

CodecStatus MszipDecompress(CodecHandle handle, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                            uint32_t* outputSize) {
    MszipHandle* h = Checked(handle);
    if (h == nullptr) return CODEC_BAD_HANDLE;
    if (inputSize > h->maxBlockSize + kMszipInputSlack) return CODEC_BLOCK_TOO_BIG;
    if (inputSize < 2 || input[0] != 'C' || input[1] != 'K') return CODEC_DATA_ERROR;
    const uint32_t room = std::min(*outputSize, h->maxBlockSize);
    // The history is the output buffer itself, which holds maxBlockSize bytes; for the reader's
    // 32,768-byte blocks that is Deflate's whole window.
    uint32_t produced = 0;
    if (!mszip::InflateBlocks(input + 2, inputSize - 2, output, room, h->maxBlockSize, gFixedTables,
                              &h->state->tables, &produced))
        return CODEC_DATA_ERROR;
    *outputSize = produced & 0xFFFF;
    return CODEC_OK;
}

CodecStatus MszipReset(CodecHandle handle) { return Checked(handle) != nullptr ? CODEC_OK : CODEC_BAD_HANDLE; }

CodecStatus MszipDestroy(CodecHandle handle) {
    MszipHandle* h = Checked(handle);
    if (h == nullptr) return CODEC_BAD_HANDLE;
    h->signature = 0;
    CabFreeFn free = h->free;
    free(h->state);
    free(h);
    return CODEC_OK;
}
