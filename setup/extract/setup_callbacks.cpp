/*
 * Supplies the reader's callbacks, with only the write replaced. SetupWrite reports to the
 * progress window found in the extraction host, waits, and passes the chunk on to the POSIX write.
 */
#include "setup/extract/setup_callbacks.h"

#include <cstdlib>
#include <string>

#include "cabinet/posix/posix_host.h"
#include "setup/extract/extraction_host.h"
#include "setup/sys/setup_platform.h"

namespace setup {
namespace {

// Tests and scripted installations may shorten the pause; nobody else needs to.
unsigned WritePauseMs() {
    // Worked out once, at the first write; later changes to the variable have no effect. "250"
    // gives 250, while "600", "10ms" or an empty value gives the full 500.
    static const unsigned pause = [] {
        std::string value;
        if (!ReadEnvironment(kWritePauseVariable, value) || value.empty()) return kWritePauseMs;
        char* end = nullptr;
        unsigned long parsed = std::strtoul(value.c_str(), &end, 10);
        return *end == '\0' && parsed <= kWritePauseMs ? static_cast<unsigned>(parsed) : kWritePauseMs;
    }();
    return pause;
}

}  // namespace

int32_t SetupWrite(int32_t handle, const void* buffer, uint32_t count) {
    ExtractionHost& host = TheExtractionHost();
    if (host.progress != nullptr)
        host.progress->SetProgress(nullptr, host.progress->Position() + count, ExtractProgressDialog::kUnchanged);
    PauseMilliseconds(WritePauseMs());
    return cabposix::PosixWrite(handle, buffer, count);
}

CabHostCallbacks SetupHostCallbacks() {
    CabHostCallbacks host = cabposix::PosixHostCallbacks();
    host.write = SetupWrite;
    return host;
}

}  // namespace setup
