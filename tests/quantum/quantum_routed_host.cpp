/*
 * Runs the cabinet reader over in-memory files while the spill file of the Quantum codec goes to
 * the Quantum test host. Opens are routed by the star at the start of the name, later calls by
 * kSpillHandle. RefuseWindow sets up the globals that RoutedAlloc uses, so it has to be called
 * before each ExtractAll that needs a refusal.
 */
#include "tests/quantum/quantum_routed_host.h"

#include "tests/cabinet/memory_host.h"
#include "tests/quantum/quantum_test_host.h"

namespace quantum_test {
namespace {

using cabtest::MemoryHost;

uint32_t gRefusedSize = 0;
int gGrantedBeforeRefusal = 0;

void* RoutedAlloc(uint32_t size) {
    // The count drops only for requests of the refused size: starting at 1, the first is granted
    // and the second refused. Once used up, it stays so until RefuseWindow sets it again.
    if (size == gRefusedSize && gGrantedBeforeRefusal-- <= 0) {
        return nullptr;
    }
    return MemoryHost::Alloc(size);
}

int32_t RoutedOpen(const char* name, uint32_t flags, uint32_t mode) {
    return name[0] == '*' ? Open(name, flags, mode) : MemoryHost::Open(name, flags, mode);
}

int32_t RoutedRead(int32_t handle, void* buffer, uint32_t count) {
    return handle == kSpillHandle ? Read(handle, buffer, count) : MemoryHost::Read(handle, buffer, count);
}

int32_t RoutedWrite(int32_t handle, const void* buffer, uint32_t count) {
    return handle == kSpillHandle ? Write(handle, buffer, count) : MemoryHost::Write(handle, buffer, count);
}

int32_t RoutedClose(int32_t handle) { return handle == kSpillHandle ? Close(handle) : MemoryHost::Close(handle); }

int32_t RoutedSeek(int32_t handle, int32_t offset, int32_t origin) {
    return handle == kSpillHandle ? Seek(handle, offset, origin) : MemoryHost::Seek(handle, offset, origin);
}

}  // namespace

// The reader allocates its output buffer of 32768 bytes before it creates the codec, so a window
// of 2^15 bytes is the second allocation of its size.
void RefuseWindow(uint32_t windowBits) {
    gRefusedSize = windowBits == 0 ? 0 : 1u << windowBits;
    gGrantedBeforeRefusal = gRefusedSize == CAB_MAX_BLOCK_SIZE ? 1 : 0;
}

int32_t ExtractAll(const std::vector<std::string>& names) {
    CabError error{};
    CabReader* reader = CabReaderCreate(RoutedAlloc, MemoryHost::Free, RoutedOpen, RoutedRead, RoutedWrite,
                                        RoutedClose, RoutedSeek, 0, &error);
    if (!reader) {
        return error.code;
    }
    cabtest::Recorder recorder;
    bool ok = true;
    for (const std::string& name : names) {
        // Stops extracting at the first failure, so error.code still tells that one.
        ok = ok && CabReaderExtract(reader, name.c_str(), "", 0, cabtest::Recorder::Notify, nullptr, &recorder);
    }
    CabReaderDestroy(reader);
    return ok ? CABERR_NONE : error.code;
}

}  // namespace quantum_test
