// A host for the Quantum codec tests: allocation that counts what is live and refuses on demand,
// and an in-memory spill file whose seek, read and write can each be made to fail. The callbacks
// are plain functions, so the host is one process-wide object, reset by each test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/codec.h"

namespace quantum_test {

inline constexpr int32_t kSpillHandle = 0x5000;  // apart from the handles other test hosts give out
inline constexpr int64_t kNever = -1;

struct HostControl {
    uint32_t refuseSize = 0;              // allocations of exactly this many bytes fail (0: none)
    int64_t allocationsLeft = kNever;     // how many more allocations succeed (kNever: no limit)
    bool spillAvailable = true;           // false: the open callback answers -1
    int64_t failSeekAfter = kNever;       // this many seeks succeed, every later one fails
    int64_t failReadAfter = kNever;
    int64_t failWriteAfter = kNever;
    bool deferFrees = false;              // freed blocks stay readable until the next ResetHost
};

struct HostRecord {
    std::size_t liveAllocations = 0;
    int opens = 0;
    int closes = 0;
    std::string openName;  // the first six bytes of the name handed to open
    uint32_t openFlags = 0;
    uint32_t openMode = 0;
    int64_t seeks = 0;
    int64_t reads = 0;
    int64_t writes = 0;
};

// Forgets every earlier record and the spill file's bytes, and applies control.
void ResetHost(const HostControl& control = {});
HostControl& Control();
const HostRecord& Record();

void* Alloc(uint32_t size);
void Free(void* memory);
int32_t Open(const char* name, uint32_t openFlags, uint32_t permissionMode);
int32_t Read(int32_t handle, void* buffer, uint32_t count);
int32_t Write(int32_t handle, const void* buffer, uint32_t count);
int32_t Close(int32_t handle);
int32_t Seek(int32_t handle, int32_t offset, int32_t origin);

// QuantumCreate with this host's callbacks and maxBlockSize 32768.
CodecStatus CreateQuantum(uint32_t windowBits, CodecHandle* handle);

}  // namespace quantum_test
