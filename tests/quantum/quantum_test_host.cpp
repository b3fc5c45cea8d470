/*
 * Serves the codec's memory and file callbacks from malloc and one byte vector, with limits and
 * counters held in namespace-level state. ResetHost installs the limits, the callbacks use them up
 * and keep the record, and CreateQuantum hands the callbacks to the codec. That state outlives a
 * codec, so a test calls ResetHost before it relies on counts or spill bytes.
 */
#include "tests/quantum/quantum_test_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quantum_test {
namespace {

HostControl gControl;
HostRecord gRecord;
std::vector<uint8_t> gSpill;
std::vector<void*> gDeferred;
std::size_t gSpillPos = 0;

// Counts a call against its limit: true when the call must fail.
bool Exhausted(int64_t& left) {
    // Tested before the countdown because kNever is itself a number (-1). With left at 2, two
    // calls pass and later ones fail, as zero is not decremented further.
    if (left == kNever) {
        return false;
    }
    if (left == 0) {
        return true;
    }
    --left;
    return false;
}

}  // namespace

void ResetHost(const HostControl& control) {
    // Blocks parked by Free are released here, so pointers into them end with the reset.
    for (void* memory : gDeferred) {
        std::free(memory);
    }
    gDeferred.clear();
    gControl = control;
    gRecord = {};
    gSpill.clear();
    gSpillPos = 0;
}

HostControl& Control() { return gControl; }
const HostRecord& Record() { return gRecord; }

void* Alloc(uint32_t size) {
    // A refusal by size short-circuits and leaves allocationsLeft untouched.
    if (size == gControl.refuseSize || Exhausted(gControl.allocationsLeft)) {
        return nullptr;
    }
    void* memory = std::malloc(size);
    ++gRecord.liveAllocations;
    return memory;
}

void Free(void* memory) {
    if (!memory) {
        return;
    }
    // Deferred blocks count as freed too, so leak checks give the same answer in both modes.
    --gRecord.liveAllocations;
    if (gControl.deferFrees) {
        gDeferred.push_back(memory);
    } else {
        std::free(memory);
    }
}

int32_t Open(const char* name, uint32_t openFlags, uint32_t permissionMode) {
    ++gRecord.opens;
    // Copies exactly six bytes, zeros included, so the name must have six readable bytes.
    gRecord.openName.assign(name, 6);
    gRecord.openFlags = openFlags;
    gRecord.openMode = permissionMode;
    return gControl.spillAvailable ? kSpillHandle : -1;
}

int32_t Read(int32_t handle, void* buffer, uint32_t count) {
    ++gRecord.reads;
    if (handle != kSpillHandle || Exhausted(gControl.failReadAfter)) {
        return -1;
    }
    // Seek may leave the position past the end; a read there returns 0, not an error.
    const std::size_t available = gSpillPos < gSpill.size() ? gSpill.size() - gSpillPos : 0;
    const std::size_t n = std::min<std::size_t>(count, available);
    std::memcpy(buffer, gSpill.data() + gSpillPos, n);
    gSpillPos += n;
    return static_cast<int32_t>(n);
}

int32_t Write(int32_t handle, const void* buffer, uint32_t count) {
    ++gRecord.writes;
    if (handle != kSpillHandle || Exhausted(gControl.failWriteAfter)) {
        return -1;
    }
    // Writing past the end grows the file with zeros in the gap: size 10, position 20 and count 5
    // give 25 bytes.
    if (gSpill.size() < gSpillPos + count) {
        gSpill.resize(gSpillPos + count);
    }
    std::memcpy(gSpill.data() + gSpillPos, buffer, count);
    gSpillPos += count;
    return static_cast<int32_t>(count);
}

int32_t Close(int32_t handle) {
    ++gRecord.closes;
    return handle == kSpillHandle ? 0 : -1;
}

int32_t Seek(int32_t handle, int32_t offset, int32_t origin) {
    ++gRecord.seeks;
    // Invalid seeks are rejected before the countdown, so they use up no failSeekAfter, and a
    // failed seek keeps the old position.
    if (handle != kSpillHandle || origin != CAB_SEEK_SET || offset < 0 || Exhausted(gControl.failSeekAfter)) {
        return -1;
    }
    gSpillPos = static_cast<std::size_t>(offset);
    return offset;
}

CodecStatus CreateQuantum(uint32_t windowBits, CodecHandle* handle) {
    uint32_t maxBlockSize = CAB_MAX_BLOCK_SIZE;
    uint32_t maxInputSize = 0;
    const QuantumConfig config{windowBits, 0};
    return QuantumCreate(&maxBlockSize, &config, Alloc, Free, &maxInputSize, handle, Open, Read, Write, Close, Seek);
}

}  // namespace quantum_test
