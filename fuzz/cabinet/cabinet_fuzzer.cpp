// Feeds arbitrary bytes to the cabinet reader as a cabinet (and as every next cabinet it asks
// for), extracting everything into memory, with a hook on every structure, then walks the set's
// next cabinets in turn and shows every name as the programs would. The reader must not crash,
// leak, loop or leave a handle open, whatever the input.
#include <cstdint>
#include <cstdlib>

#include "cabinet/display_name.h"
#include "tests/cabinet/memory_host.h"

namespace {

int32_t TouchHook(CabBlockHookCall* call) {
    // Reads every byte the reader hands over, so bad pointers or sizes show up.
    uint32_t sum = 0;
    if (call->type == HOOK_DATA_BLOCK)
        for (uint32_t i = 0; i < static_cast<uint32_t>(call->dataBlock.cbData - call->dataBlock.firstPieceSize); ++i) sum += call->dataBlock.data[i];
    if (call->type == HOOK_NEW_CABINET && call->newCabinet.reserve != nullptr)
        for (uint32_t i = 0; i < call->newCabinet.reserveSize; ++i) sum += call->newCabinet.reserve[i];
    return sum == 0xFFFFFFFF ? -1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cabtest::MemoryHost host;
    host.files["fuzz.cab"].assign(data, data + size);
    host.fallbackFile = "fuzz.cab";
    host.writeLimit = 16 * 1024 * 1024;
    cabtest::Recorder recorder;
    CabError error{};
    CabReader* reader = host.CreateReader(&error);
    // Every next cabinet is this input again, so a set walk must end by refusing to go round.
    bool ok = CabReaderExtract(reader, "fuzz.cab", "", 0, cabtest::Recorder::Notify, TouchHook, &recorder);
    while (ok && CabReaderNextCabinet(reader)[0] != '\0')
        ok = CabReaderExtractNext(reader, 0, cabtest::Recorder::Notify, TouchHook, &recorder);
    CabReaderDestroy(reader);
    size_t shown = 0;
    for (const cabtest::Event& event : recorder.events) shown += CabDisplayName(event.name1).size();
    if (shown == SIZE_MAX) std::abort();
    if (host.openHandles != 0 || host.liveAllocations != 0) std::abort();
    return 0;
}
