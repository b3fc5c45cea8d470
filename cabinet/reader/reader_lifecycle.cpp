// Creating and destroying a reader, error recording and the callback wrappers.
#include <cstring>
#include <initializer_list>

#include "cabinet/reader/reader_state.h"

namespace cabreader {

// The constant false lets callers write "return test || Fail(...)". A later failure overwrites an
// earlier one.
bool Fail(CabReader* r, int32_t code, int32_t detail) {
    r->error->code = code;
    r->error->detail = detail;
    r->error->failed = 1;
    return false;
}

bool Notify(CabReader* r, int32_t type, int32_t* answer) {
    const int32_t result = r->notify(type, &r->notification);
    // The answer is stored even when it is -1. A 0 passes as success here; callers such as
    // CopyEntry and FinishFile give it its meaning.
    if (answer != nullptr) *answer = result;
    return result != -1 || Fail(r, CABERR_USER_ABORT);
}

bool CallHook(CabReader* r) {
    if (r->hook == nullptr) return true;
    r->hookCall.user = r->user;
    return r->hook(&r->hookCall) != -1 || Fail(r, CABERR_USER_ABORT);
}

}  // namespace cabreader

CabReader* CabReaderCreate(CabAllocFn alloc, CabFreeFn free, CabOpenFn open, CabReadFn read, CabWriteFn write,
                           CabCloseFn close, CabSeekFn seek, int32_t cpuType, CabError* error) {
    auto* r = static_cast<CabReader*>(alloc(sizeof(CabReader)));
    if (r == nullptr) {
        error->code = CABERR_ALLOC_FAIL;
        error->detail = 0;
        error->failed = 1;
        return nullptr;
    }
    // Null pointers matter later: TakeEntrySize allocates only while its buffer is null, and
    // CabReaderDestroy frees only what is not null.
    std::memset(r, 0, sizeof(CabReader));
    r->error = error;
    r->host = CabHostCallbacks{alloc, free, open, read, write, close, seek};
    r->cpuType = cpuType;
    r->dataHandle = r->listHandle = r->outputHandle = kCabClosedHandle;
    r->currentFolder = kCabNoFolder;
    r->currentType = CODEC_TYPE_UNSELECTED;
    r->headerReserveSize = r->folderEntrySize = r->dataHeaderSize = kCabSizeUnknown;
    return r;
}

bool CabReaderDestroy(CabReader* r) {
    // Once this succeeds both codec buffers are null and the loop skips them. A failure is written
    // to the caller's error record, which must still exist here.
    cabreader::SelectCodec(r, CODEC_TYPE_UNSELECTED);
    // A codec that failed to go away leaves its buffers; they are freed all the same.
    for (uint8_t* buffer : {r->inputBuffer, r->outputBuffer, r->headerReserve, r->folderEntry, r->dataHeader})
        if (buffer != nullptr) r->host.free(buffer);
    cabreader::CloseCabinets(r);
    // The record holds the host callbacks used above, so it is freed last.
    r->host.free(r);
    return true;
}
