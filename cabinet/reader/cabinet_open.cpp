// Opening a cabinet of a set, reading its header part and file entries, and moving on to the
// next cabinet when a folder's data continues there.
#include <cstring>
#include <initializer_list>

#include "cabinet/reader/reader_state.h"

namespace cabreader {

namespace {

bool ReadExactly(CabReader* r, int32_t handle, void* buffer, uint32_t count) {
    return r->host.read(handle, buffer, count) == static_cast<int32_t>(count);
}

// Reads a zero-terminated name of at most 255 characters through the list handle and leaves the
// handle just past its terminator.
bool ReadName(CabReader* r, char* name) {
    const int32_t start = r->host.seek(r->listHandle, 0, CAB_SEEK_CUR);
    if (start == -1) return Fail(r, CABERR_CORRUPT_CABINET);
    const int32_t got = r->host.read(r->listHandle, name, kCabNameBufferSize);
    if (got <= 0) return Fail(r, CABERR_CORRUPT_CABINET);
    // Bytes a short read did not fill must not leak into the name.
    std::memset(name + got, 0, kCabNameBufferSize - static_cast<uint32_t>(got));
    const char last = name[kCabNameBufferSize - 1];
    name[kCabNameBufferSize - 1] = '\0';
    const uint32_t length = static_cast<uint32_t>(std::strlen(name));
    if (length + 1 >= kCabNameBufferSize && last != '\0') return Fail(r, CABERR_CORRUPT_CABINET);
    const int64_t next = int64_t{start} + length + 1;
    if (next > INT32_MAX || r->host.seek(r->listHandle, static_cast<int32_t>(next), CAB_SEEK_SET) == -1)
        return Fail(r, CABERR_CORRUPT_CABINET);
    return true;
}

// Reads the two prefix names of a header flag into `a` and `b`, or empties both.
bool ReadNamePair(CabReader* r, bool present, char* a, char* b) {
    if (!present) {
        a[0] = b[0] = '\0';
        return true;
    }
    return ReadName(r, a) && ReadName(r, b);
}

// Takes one entry size from the cabinet: remembered from the first cabinet, compared afterwards.
bool TakeEntrySize(CabReader* r, uint32_t size, uint32_t* remembered, uint8_t** buffer) {
    if (*buffer != nullptr) return size == *remembered || Fail(r, CABERR_RESERVE_MISMATCH);
    *remembered = size;
    *buffer = static_cast<uint8_t*>(r->host.alloc(size));
    if (*buffer == nullptr) return Fail(r, CABERR_ALLOC_FAIL);
    std::memset(*buffer, 0, size);
    return true;
}

// Reads the reserve sizes and the header's reserved area; *headerReserve is 0 when this cabinet has none.
bool ReadReserves(CabReader* r, uint32_t* headerReserve, uint32_t* folderReserve, uint32_t* dataReserve) {
    *headerReserve = *folderReserve = *dataReserve = 0;
    if ((HeaderU16(r, cfheader::kFlags) & cfhdrRESERVE_PRESENT) == 0) return true;
    uint8_t sizes[kCabReserveSizesSize];
    if (!ReadExactly(r, r->listHandle, sizes, sizeof sizes)) return Fail(r, CABERR_NOT_A_CABINET);
    *headerReserve = CabGetU16(sizes);
    *folderReserve = sizes[2];
    *dataReserve = sizes[3];
    if (r->headerReserveSize == kCabSizeUnknown) {
        r->headerReserveSize = *headerReserve;
        if (*headerReserve != 0) {
            r->headerReserve = static_cast<uint8_t*>(r->host.alloc(*headerReserve));
            if (r->headerReserve == nullptr) return Fail(r, CABERR_ALLOC_FAIL);
        }
    } else if (*headerReserve != r->headerReserveSize) {
        // Reading the remembered count would misplace everything after the reserved area.
        return Fail(r, CABERR_RESERVE_MISMATCH);
    }
    if (r->headerReserveSize != 0 && !ReadExactly(r, r->listHandle, r->headerReserve, r->headerReserveSize))
        return Fail(r, CABERR_NOT_A_CABINET);
    return true;
}

bool OpenBoth(CabReader* r, const char* name) {
    const size_t pathLength = std::strlen(r->cabinetPath);
    const size_t nameLength = std::strlen(name);
    if (pathLength + nameLength + 1 > kCabFullNameBufferSize) return Fail(r, CABERR_CABINET_NOT_FOUND);
    std::memcpy(r->fullCabinetName, r->cabinetPath, pathLength);
    std::memcpy(r->fullCabinetName + pathLength, name, nameLength + 1);
    r->listHandle = r->host.open(r->fullCabinetName, kCabOpenFlags, CAB_MODE_READ_WRITE);
    if (r->listHandle == kCabClosedHandle) return Fail(r, CABERR_CABINET_NOT_FOUND);
    r->dataHandle = r->host.open(r->fullCabinetName, kCabOpenFlags, CAB_MODE_READ_WRITE);
    if (r->dataHandle == kCabClosedHandle) return Fail(r, CABERR_CABINET_NOT_FOUND);
    return true;
}

}  // namespace

bool IsPlainCabinetName(const char* name) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

bool OpenCabinet(CabReader* r, const char* name, bool expectSet, uint16_t setID, uint32_t iCabinet) {
    if (!OpenBoth(r, name)) return false;
    if (!ReadExactly(r, r->listHandle, r->header, kCabHeaderSize) ||
        CabGetU32(r->header + cfheader::kSignature) != kCabSignature)
        return Fail(r, CABERR_NOT_A_CABINET);
    const uint16_t version = HeaderU16(r, cfheader::kVersion);
    if (version != kCabVersion) return Fail(r, CABERR_UNSUPPORTED_VERSION, version);
    if (expectSet) {
        const uint16_t foundSet = HeaderU16(r, cfheader::kSetID);
        const uint16_t foundIndex = HeaderU16(r, cfheader::kICabinet);
        // Following a set leads to ever higher indices; a lower one is a cabinet met before.
        if (foundSet == setID && foundIndex < iCabinet) return Fail(r, CABERR_SET_LOOP);
        if (foundSet != setID || foundIndex != iCabinet) return Fail(r, CABERR_WRONG_CABINET);
    }

    uint32_t headerReserve = 0, folderReserve = 0, dataReserve = 0;
    if (!ReadReserves(r, &headerReserve, &folderReserve, &dataReserve) ||
        !TakeEntrySize(r, kCabFolderSize + folderReserve, &r->folderEntrySize, &r->folderEntry) ||
        !TakeEntrySize(r, kCabDataSize + dataReserve, &r->dataHeaderSize, &r->dataHeader))
        return false;

    const uint16_t flags = HeaderU16(r, cfheader::kFlags);
    if (!ReadNamePair(r, flags & cfhdrPREV_CABINET, r->szCabinetPrev, r->szDiskPrev) ||
        !ReadNamePair(r, flags & cfhdrNEXT_CABINET, r->szCabinetNext, r->szDiskNext))
        return false;

    const int32_t folders = r->host.seek(r->listHandle, 0, CAB_SEEK_CUR);
    if (folders == -1) return Fail(r, CABERR_CORRUPT_CABINET);
    r->folderDataOffset = static_cast<uint32_t>(folders);
    if (r->host.seek(r->listHandle, static_cast<int32_t>(CabGetU32(r->header + cfheader::kCoffFiles)), CAB_SEEK_SET) == -1)
        return Fail(r, CABERR_CORRUPT_CABINET);
    r->filesRemaining = HeaderU16(r, cfheader::kCFiles);

    CabNotification& n = r->notification;
    n.name1 = r->szCabinetNext;
    n.name2 = r->szDiskNext;
    n.name3 = r->cabinetPath;
    n.user = r->user;
    n.setID = HeaderU16(r, cfheader::kSetID);
    n.cabinetIndex = HeaderU16(r, cfheader::kICabinet);
    if (!Notify(r, NOTIFY_CABINET_INFO, nullptr)) return false;

    r->hookCall.type = HOOK_NEW_CABINET;
    r->hookCall.newCabinet = CabHookNewCabinet{headerReserve != 0 ? r->headerReserve : nullptr,
                                               static_cast<uint16_t>(headerReserve), n.setID, n.cabinetIndex};
    return CallHook(r);
}

bool ReadFileEntry(CabReader* r) {
    if (!ReadExactly(r, r->listHandle, r->fileEntry, kCabFileSize)) return Fail(r, CABERR_CORRUPT_CABINET);
    return ReadName(r, r->fileName);
}

void CloseCabinets(CabReader* r) {
    for (int32_t* handle : {&r->listHandle, &r->dataHandle}) {
        if (*handle != kCabClosedHandle) r->host.close(*handle);
        *handle = kCabClosedHandle;
    }
}

bool MoveToNextCabinet(CabReader* r) {
    const uint16_t setID = HeaderU16(r, cfheader::kSetID);
    const uint32_t nextIndex = uint32_t{HeaderU16(r, cfheader::kICabinet)} + 1;
    CabNotification& n = r->notification;
    n.name1 = r->szCabinetNext;
    n.name2 = r->szDiskNext;
    n.name3 = r->cabinetPath;
    n.user = r->user;
    n.setID = setID;
    n.cabinetIndex = static_cast<uint16_t>(nextIndex);
    n.error = 0;
    // The callback may change the directory but not the name: a name with a path in it would lead
    // out of the set's directory.
    if (!IsPlainCabinetName(r->szCabinetNext)) return Fail(r, CABERR_NEXT_NAME_REFUSED);
    // The next cabinet's header overwrites the name, so the open works on a copy.
    char nextName[kCabNameBufferSize];
    std::memcpy(nextName, r->szCabinetNext, sizeof nextName);
    for (;;) {
        bool closed = true;
        for (int32_t* handle : {&r->dataHandle, &r->listHandle}) {
            if (*handle != kCabClosedHandle && r->host.close(*handle) == -1) closed = false;
            *handle = kCabClosedHandle;
        }
        if (!closed) return Fail(r, CABERR_CORRUPT_CABINET);
        n.name1 = r->szCabinetNext;
        n.name3 = r->cabinetPath;
        if (!Notify(r, NOTIFY_NEXT_CABINET, nullptr)) return false;
        // The callback may have rewritten the path; it holds at most 256 characters.
        r->cabinetPath[kCabPathBufferSize - 1] = '\0';
        const bool opened = OpenCabinet(r, nextName, true, setID, nextIndex) && ReadFolderEntry(r, 0);
        n.error = opened ? 0 : r->error->code;
        if (opened) break;
        // Asking again cannot mend a loop.
        if (r->error->code == CABERR_USER_ABORT || r->error->code == CABERR_SET_LOOP) return false;
        std::memcpy(r->szCabinetNext, nextName, sizeof nextName);
    }

    for (++r->continuedToSkip; r->continuedToSkip > 0;) {
        --r->continuedToSkip;
        --r->filesRemaining;
        if (!ReadFileEntry(r)) return false;
    }
    r->inContinuation = 1;
    return true;
}

}  // namespace cabreader
