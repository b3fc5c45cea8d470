/*
 * Adds each chunk the cabinet reader writes to the progress window held by the extraction host, if
 * there is one, and leaves the write itself to PosixWrite.
 */
#include "setup/extract/setup_callbacks.h"

#include "cabinet/posix/posix_host.h"
#include "setup/extract/extraction_host.h"

namespace setup {

int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count) {
    ExtractionHost& host = TheExtractionHost();
    if (host.progress != nullptr)
        host.progress->SetProgress(nullptr, host.progress->Position() + count, ExtractProgressDialog::kUnchanged);
    return cabposix::PosixWrite(handle, buffer, count);
}

CabHostCallbacks SetupHostCallbacks() {
    CabHostCallbacks host = cabposix::PosixHostCallbacks();
    // The other callbacks stay as PosixHostCallbacks returned them.
    host.write = SetupWrite;
    return host;
}

}  // namespace setup
