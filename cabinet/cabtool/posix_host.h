// The cabinet reader's host callbacks on POSIX files, for cabtool. Handles are file descriptors;
// one extra handle value is a sink that swallows every write (for testing a cabinet), and an
// open of a name beginning with '*' (a codec's spill-file request) gives an unnamed temporary file.
#pragma once

#include <cstdint>

#include "cabinet/cab_reader.h"

namespace cabtool {

inline constexpr int32_t kSinkHandle = 0x7FFFFF00;

void* HostAlloc(uint32_t size);
void HostFree(void* memory);
int32_t HostOpen(const char* name, uint32_t flags, uint32_t mode);
int32_t HostRead(int32_t handle, void* buffer, uint32_t count);
int32_t HostWrite(int32_t handle, const void* buffer, uint32_t count);
int32_t HostClose(int32_t handle);
int32_t HostSeek(int32_t handle, int32_t offset, int32_t origin);

// A reader on these callbacks, or nullptr with the error recorded.
CabReader* CreateHostReader(CabError* error);

}  // namespace cabtool
