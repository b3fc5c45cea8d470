// Maps the codec number of a type word to the codec's operations. A decoder joins the reader by
// adding its create adapter and its case here.
#include "cabinet/codec_dispatch.h"

namespace {

CodecStatus CreateMszip(uint16_t, const CodecHost& host, uint32_t* maxBlockSize, uint32_t* maxInputSize,
                        CodecHandle* handleOut) {
    return MszipCreate(maxBlockSize, host.alloc, host.free, maxInputSize, handleOut);
}

constexpr CodecOps kMszipOps = {CreateMszip, MszipDecompress, MszipReset, MszipDestroy};

CodecStatus CreateLzx(uint16_t typeCompress, const CodecHost& host, uint32_t* maxBlockSize, uint32_t* maxInputSize,
                      CodecHandle* handleOut) {
    // The second word is left unset by the reader; the codec only stores it.
    LzxConfig config{1u << CodecWindowOf(typeCompress), 0};
    return LzxCreate(maxBlockSize, &config, host.alloc, host.free, maxInputSize, handleOut, host.open, host.read,
                     host.write, host.close, host.seek);
}

constexpr CodecOps kLzxOps = {CreateLzx, LzxDecompress, LzxReset, LzxDestroy};

CodecStatus CreateQuantum(uint16_t typeCompress, const CodecHost& host, uint32_t* maxBlockSize,
                          uint32_t* maxInputSize, CodecHandle* handleOut) {
    const QuantumConfig config{CodecWindowOf(typeCompress), static_cast<uint32_t>(host.cpuType)};
    return QuantumCreate(maxBlockSize, &config, host.alloc, host.free, maxInputSize, handleOut, host.open, host.read,
                         host.write, host.close, host.seek);
}

constexpr CodecOps kQuantumOps = {CreateQuantum, QuantumDecompress, QuantumReset, QuantumDestroy};

}  // namespace

const CodecOps* FindCodecOps(uint16_t codec) {
    switch (codec) {
    case CODEC_TYPE_MSZIP:
        return &kMszipOps;
    case CODEC_TYPE_QUANTUM:
        return &kQuantumOps;
    case CODEC_TYPE_LZX:
        return &kLzxOps;
    default:
        return nullptr;
    }
}
