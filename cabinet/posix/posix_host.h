// The cabinet reader's host callbacks on POSIX files, the one host of cabtool and setup. Handles
// are file descriptors; every failure answers -1. The open flags follow the conventional run-time
// table (access, create, exclusive, truncate, append, plus the bits below); an open of a name
// beginning with '*' (a codec's spill-file request) gives an unnamed file in $TMPDIR. Closing a
// staged file (staged_file.h) that was not committed removes it: a file the reader gives up on
// never stays behind.
#pragma once

#include <cstdint>

#include "cabinet/cab_reader.h"

namespace cabposix {

// Bits of the open flags honoured beyond access, create, exclusive, truncate and append. The
// short-lived bit (0x1000) is accepted and has no effect: this platform keeps no such mark.
inline constexpr uint32_t kOpenTemporary = 0x0040;    // with create: deleted when its last handle is closed
inline constexpr uint32_t kOpenRandom = 0x0010;       // access hint
inline constexpr uint32_t kOpenSequential = 0x0020;   // access hint
inline constexpr uint32_t kModeWrite = 0x0080;        // without it a new file is created read-only

void* PosixAlloc(uint32_t size);  // zero-filled; a request for nothing still gets a block
void PosixFree(void* memory);
int32_t PosixOpen(const char* name, uint32_t openFlags, uint32_t permissionMode);
int32_t PosixRead(int32_t handle, void* buffer, uint32_t count);  // short only at the end of the file
int32_t PosixWrite(int32_t handle, const void* buffer, uint32_t count);
int32_t PosixClose(int32_t handle);
int32_t PosixSeek(int32_t handle, int32_t offset, int32_t origin);

// The seven callbacks above; a program may replace one (setup wraps write for its progress).
CabHostCallbacks PosixHostCallbacks();

// A reader on `host` with any cpu type, or nullptr with the error recorded.
CabReader* CreateReader(const CabHostCallbacks& host, CabError* error);

}  // namespace cabposix
