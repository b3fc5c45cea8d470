// Choosing, resetting and releasing the codec of a folder, with the buffers that belong to it.
#include <initializer_list>

#include "cabinet/reader/reader_state.h"

namespace cabreader {

namespace {

void FreeBuffers(CabReader* r) {
    for (uint8_t** buffer : {&r->inputBuffer, &r->outputBuffer}) {
        if (*buffer != nullptr) r->host.free(*buffer);
        *buffer = nullptr;
    }
}

// Releases the codec in use and its buffers.
bool ReleaseCodec(CabReader* r) {
    // If destroy fails, the handle, type and buffers all stay in place, and SelectCodec stops
    // before building a new codec.
    if (r->codec != nullptr) {
        if (r->codecOps->destroy(r->codec) != CODEC_OK) return Fail(r, CABERR_DECOMPRESS_FAIL);
        r->codec = nullptr;
    }
    // Stored data has buffers but no codec instance, so the type decides here, not the handle.
    if (r->currentType != CODEC_TYPE_UNSELECTED) FreeBuffers(r);
    return true;
}

CodecHost HostOf(const CabReader* r) {
    return CodecHost{r->host, r->cpuType};
}

// Sizes the buffers for `typeCompress`, allocates them and creates the codec.
bool CreateCodec(CabReader* r, uint16_t typeCompress) {
    const uint16_t codec = CodecTypeOf(typeCompress);
    r->maxBlockSize = CAB_MAX_BLOCK_SIZE;
    r->codecOps = nullptr;
    if (codec == CODEC_TYPE_STORED) {
        r->maxInputSize = CAB_MAX_BLOCK_SIZE;
    } else if (codec == CODEC_TYPE_MSZIP || codec == CODEC_TYPE_QUANTUM || codec == CODEC_TYPE_LZX) {
        r->codecOps = FindCodecOps(codec);
        // This first create takes no handle pointer; it supplies the sizes for the two allocations
        // below, and the second create makes the instance.
        if (r->codecOps == nullptr ||
            r->codecOps->create(typeCompress, HostOf(r), &r->maxBlockSize, &r->maxInputSize, nullptr) != CODEC_OK)
            return Fail(r, CABERR_DECOMPRESS_FAIL);
    } else {
        return Fail(r, CABERR_BAD_COMPRESSION_TYPE);
    }
    r->inputBuffer = static_cast<uint8_t*>(r->host.alloc(r->maxInputSize));
    r->outputBuffer = static_cast<uint8_t*>(r->host.alloc(r->maxBlockSize));
    // One of the two may have succeeded; SelectCodec frees whichever is there.
    if (r->inputBuffer == nullptr || r->outputBuffer == nullptr) return Fail(r, CABERR_ALLOC_FAIL);
    if (r->codecOps == nullptr) return true;
    const CodecStatus status =
        r->codecOps->create(typeCompress, HostOf(r), &r->maxBlockSize, &r->maxInputSize, &r->codec);
    if (status == CODEC_OK) return true;
    // A non-null handle here would be passed to destroy by the next ReleaseCodec.
    r->codec = nullptr;
    return Fail(r, status == CODEC_NO_MEMORY ? CABERR_ALLOC_FAIL : CABERR_DECOMPRESS_FAIL);
}

}  // namespace

bool SelectCodec(CabReader* r, uint16_t typeCompress) {
    // The whole type word is compared, not just the codec type in it. An equal word keeps the
    // existing codec, which SetUpFolder has already reset through ResetCodec.
    if (typeCompress == r->currentType) return true;
    if (!ReleaseCodec(r)) return false;
    r->currentType = typeCompress;
    if (typeCompress == CODEC_TYPE_UNSELECTED) return true;
    if (CreateCodec(r, typeCompress)) return true;
    FreeBuffers(r);
    // Otherwise a retry with the same word would return true at the top with no buffers.
    r->currentType = CODEC_TYPE_UNSELECTED;
    return false;
}

bool ResetCodec(CabReader* r) {
    // Stored data leaves codecOps null, so it must be ruled out before the call below.
    if (r->currentType == CODEC_TYPE_UNSELECTED || CodecTypeOf(r->currentType) == CODEC_TYPE_STORED) return true;
    return r->codecOps->reset(r->codec) == CODEC_OK || Fail(r, CABERR_DECOMPRESS_FAIL);
}

}  // namespace cabreader
