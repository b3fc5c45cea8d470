// The host callbacks that setup gives the cabinet reader: zero-filled memory and the platform's
// files. Handles are file descriptors; every failure answers -1. SetupWrite also advances the
// progress window by each chunk and pauses after it, so that the progress can be followed.
#pragma once

#include <cstdint>

namespace setup {

// Bits of the open flags that SetupOpen honours beyond access, create, exclusive, truncate and append.
// The short-lived bit (0x1000) is accepted and has no effect: this platform keeps no such mark.
inline constexpr uint32_t kOpenTemporary = 0x0040;    // deleted when its last handle is closed
inline constexpr uint32_t kOpenRandom = 0x0010;       // access hint
inline constexpr uint32_t kOpenSequential = 0x0020;   // access hint
inline constexpr uint32_t kModeWrite = 0x0080;        // without it a new file is created read-only

inline constexpr unsigned kWritePauseMs = 500;
// Names a shorter pause in milliseconds (0 to 500), for tests and scripted installations.
inline constexpr const char* kWritePauseVariable = "SETUP_WRITE_PAUSE_MS";

void* SetupAlloc(uint32_t size);
void SetupFree(void* memory);
int32_t SetupOpen(const char* name, uint32_t openFlags, uint32_t permissionMode);
int32_t SetupRead(int32_t handle, void* buffer, uint32_t count);
int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count);
int32_t SetupClose(int32_t handle);
int32_t SetupSeek(int32_t handle, int32_t offset, int32_t origin);

}  // namespace setup
