// The Quantum codec alone on arbitrary blocks: a window size, optionally the paged window with a
// few buffers and a failing spill file, then blocks of any requested size, with resets between
// some of them. Inputs and outputs are exactly as large as given, so any access outside them,
// the window, the pages or the buffers is caught by the sanitizers.
#include <cstdint>
#include <vector>

#include "cabinet/codec.h"
#include "fuzz/quantum/fuzz_input.h"
#include "tests/quantum/quantum_test_host.h"

namespace {

constexpr int kMaxBlocks = 24;

quantum_test::HostControl HostFor(uint32_t windowBits, uint8_t flags, uint8_t failAfter) {
    quantum_test::HostControl control;
    if (flags & 0x01) {
        control.refuseSize = 1u << windowBits;
        control.allocationsLeft = 2 + 3 + ((flags >> 1) & 0x03);  // handle, page table, 3 to 6 buffers
    }
    switch ((flags >> 3) & 0x03) {
    case 1:
        control.failSeekAfter = failAfter;
        break;
    case 2:
        control.failReadAfter = failAfter;
        break;
    case 3:
        control.failWriteAfter = failAfter;
        break;
    default:
        break;
    }
    return control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t windowBits = 10 + input.Byte() % 12;
    const uint8_t flags = input.Byte();
    quantum_test::ResetHost(HostFor(windowBits, flags, input.Byte()));
    CodecHandle handle = nullptr;
    if (quantum_test::CreateQuantum(windowBits, &handle) != CODEC_OK) {
        return 0;
    }
    for (int block = 0; block < kMaxBlocks && !input.Empty(); ++block) {
        const uint8_t control = input.Byte();
        if (control & 0x01) {
            QuantumReset(handle);
        }
        uint32_t outputSize = input.Word() % (CAB_MAX_BLOCK_SIZE + 1);
        const std::vector<uint8_t> in = input.Bytes(input.Word());
        std::vector<uint8_t> out(outputSize);
        QuantumDecompress(handle, in.data(), static_cast<uint32_t>(in.size()), out.data(), &outputSize);
    }
    QuantumDestroy(handle);
    return 0;
}
