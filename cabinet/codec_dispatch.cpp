// Maps the codec number of a type word to the codec's operations. A decoder joins the reader by
// adding its create adapter and its case here.
#include "cabinet/codec_dispatch.h"

namespace {

CodecStatus CreateMszip(uint16_t, const CodecHost& host, uint32_t* maxBlockSize, uint32_t* maxInputSize,
                        CodecHandle* handleOut) {
    return MszipCreate(maxBlockSize, host.alloc, host.free, maxInputSize, handleOut);
}

constexpr CodecOps kMszipOps = {CreateMszip, MszipDecompress, MszipReset, MszipDestroy};

}  // namespace

const CodecOps* FindCodecOps(uint16_t codec) {
    switch (codec) {
    case CODEC_TYPE_MSZIP:
        return &kMszipOps;
    default:
        return nullptr;
    }
}
