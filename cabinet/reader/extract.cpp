// CabReaderExtract: the walk over a cabinet's file list, asking the caller about every entry and
// writing the chosen files' bytes from the decoded blocks.
#include <algorithm>
#include <cstring>

#include "cabinet/reader/reader_state.h"

namespace cabreader {

namespace {

bool IsContinuedFromPrev(uint16_t folder) {
    return folder == ifoldCONTINUED_FROM_PREV || folder == ifoldCONTINUED_PREV_AND_NEXT;
}
bool IsContinuedToNext(uint16_t folder) {
    return folder == ifoldCONTINUED_TO_NEXT || folder == ifoldCONTINUED_PREV_AND_NEXT;
}

bool Enumerate(CabReader* r) {
    const int32_t position = r->host.seek(r->listHandle, 0, CAB_SEEK_CUR);
    if (position == -1) return Fail(r, CABERR_CORRUPT_CABINET);
    CabNotification& n = r->notification;
    n.size = position;
    n.folder = r->filesRemaining;
    n.setID = HeaderU16(r, cfheader::kSetID);
    n.user = r->user;
    if (!Notify(r, NOTIFY_ENUMERATE, nullptr)) return false;
    r->filesRemaining = n.folder;
    if (r->filesRemaining == 0 || n.size == position) return true;
    return r->host.seek(r->listHandle, n.size, CAB_SEEK_SET) != -1 || Fail(r, CABERR_USER_ABORT);
}

void FillEntryNotification(CabReader* r) {
    CabNotification& n = r->notification;
    n.size = static_cast<int32_t>(FileU32(r, cffile::kCbFile));
    n.name1 = r->fileName;
    n.name2 = r->szCabinetPrev;
    n.name3 = r->szDiskPrev;
    n.date = FileU16(r, cffile::kDate);
    n.time = FileU16(r, cffile::kTime);
    n.attribs = FileU16(r, cffile::kAttribs);
    n.user = r->user;
    n.folder = FileU16(r, cffile::kIFolder);
}

// Writes the current entry's bytes to the output handle, block by block.
bool WriteFileData(CabReader* r) {
    uint32_t pos = FileU32(r, cffile::kUoffFolderStart);
    uint32_t left = FileU32(r, cffile::kCbFile);
    if (r->blockOffset > pos) r->currentFolder = kCabNoFolder;
    if (!SetUpFolder(r, FileU16(r, cffile::kIFolder))) return false;
    while (uint64_t{r->blockOffset} + DataU16(r, cfdata::kCbUncomp) <= pos)
        if (!MoveToNextBlock(r)) return false;
    for (;;) {
        // After a move into the next cabinet the folder cannot be decoded again from its start,
        // so an entry that begins before the decoded block cannot be served.
        if (pos < r->blockOffset) return Fail(r, CABERR_CORRUPT_CABINET);
        const uint32_t inBlock = pos - r->blockOffset;
        const uint32_t n = std::min(DataU16(r, cfdata::kCbUncomp) - inBlock, left);
        if (r->host.write(r->outputHandle, r->outputBuffer + inBlock, n) != static_cast<int32_t>(n))
            return Fail(r, CABERR_TARGET_FILE);
        pos += n;
        left -= n;
        if (left == 0) return true;
        if (!MoveToNextBlock(r)) return false;
    }
}

bool FinishFile(CabReader* r) {
    CabNotification& n = r->notification;
    const uint16_t attribs = FileU16(r, cffile::kAttribs);
    n.name1 = r->fileName;
    n.file = r->outputHandle;
    n.date = FileU16(r, cffile::kDate);
    n.time = FileU16(r, cffile::kTime);
    n.attribs = static_cast<uint16_t>(attribs & ~_A_EXEC);
    n.user = r->user;
    n.folder = FileU16(r, cffile::kIFolder);
    n.size = (attribs & _A_EXEC) != 0 ? 1 : 0;
    int32_t answer = 0;
    if (!Notify(r, NOTIFY_CLOSE_FILE_INFO, &answer)) return false;
    r->outputHandle = kCabClosedHandle;
    return answer != 0 || Fail(r, CABERR_TARGET_FILE);
}

bool ExtractFile(CabReader* r) {
    const bool ok = (FileU32(r, cffile::kCbFile) == 0 || WriteFileData(r)) && FinishFile(r);
    if (!ok && r->outputHandle != kCabClosedHandle) {
        r->host.close(r->outputHandle);
        r->outputHandle = kCabClosedHandle;
    }
    return ok;
}

// Offers the current entry with NOTIFY_COPY_FILE and extracts it if the caller gives a handle.
bool CopyEntry(CabReader* r) {
    int32_t answer = 0;
    if (!Notify(r, NOTIFY_COPY_FILE, &answer)) return false;
    if (answer == 0) {
        if (IsContinuedToNext(FileU16(r, cffile::kIFolder))) ++r->continuedToSkip;
        return true;
    }
    r->outputHandle = answer;
    return ExtractFile(r);
}

bool HandleEntry(CabReader* r) {
    if (!ReadFileEntry(r)) return false;
    FillEntryNotification(r);
    if (IsContinuedFromPrev(FileU16(r, cffile::kIFolder))) {
        if (r->inContinuation) return CopyEntry(r);
        return Notify(r, NOTIFY_PARTIAL_FILE, nullptr);
    }
    if (r->inContinuation) {
        r->filesRemaining = 0;  // the walk ends at the first entry not continued from the previous cabinet
        return true;
    }
    return CopyEntry(r);
}

// Walks one cabinet's file list from the start; with expectSet the cabinet must be the given
// member of a set.
bool Walk(CabReader* r, const char* cabinetName, bool expectSet, uint16_t setID, uint32_t iCabinet) {
    if (!OpenCabinet(r, cabinetName, expectSet, setID, iCabinet)) return false;
    std::memcpy(r->startNext, r->szCabinetNext, sizeof r->startNext);
    r->startSetID = HeaderU16(r, cfheader::kSetID);
    r->startIndex = HeaderU16(r, cfheader::kICabinet);
    r->started = true;
    r->inContinuation = 0;
    r->currentFolder = kCabNoFolder;
    std::strcpy(r->cabinetPath, r->setPath);
    if (!Enumerate(r)) return false;
    for (;;) {
        if (r->filesRemaining == 0) return true;
        --r->filesRemaining;
        if (!HandleEntry(r)) return false;
        if (r->filesRemaining == 0 && !Enumerate(r)) return false;
    }
}

void Begin(CabReader* r, CabNotifyFn notify, CabBlockHookFn hook, void* user) {
    r->notify = notify;
    r->hook = hook;
    r->user = user;
    r->continuedToSkip = 0;
}

}  // namespace

}  // namespace cabreader

bool CabReaderExtract(CabReader* r, const char* cabinetName, const char* cabinetPath, int32_t, CabNotifyFn notify,
                      CabBlockHookFn hook, void* user) {
    cabreader::Begin(r, notify, hook, user);
    r->started = false;
    r->startNext[0] = '\0';
    if (std::strlen(cabinetPath) >= kCabPathBufferSize) return cabreader::Fail(r, CABERR_CABINET_NOT_FOUND);
    std::strcpy(r->setPath, cabinetPath);
    std::strcpy(r->cabinetPath, cabinetPath);
    const bool result = cabreader::Walk(r, cabinetName, false, 0, 0);
    cabreader::CloseCabinets(r);
    return result;
}

const char* CabReaderNextCabinet(const CabReader* r) { return r->started ? r->startNext : ""; }

bool CabReaderExtractNext(CabReader* r, int32_t, CabNotifyFn notify, CabBlockHookFn hook, void* user) {
    cabreader::Begin(r, notify, hook, user);
    if (!r->started || r->startNext[0] == '\0') return cabreader::Fail(r, CABERR_CABINET_NOT_FOUND);
    if (!cabreader::IsPlainCabinetName(r->startNext)) return cabreader::Fail(r, CABERR_NEXT_NAME_REFUSED);
    // The walk overwrites the remembered name with the next cabinet's own.
    char name[kCabNameBufferSize];
    std::memcpy(name, r->startNext, sizeof name);
    std::strcpy(r->cabinetPath, r->setPath);
    const bool result = cabreader::Walk(r, name, true, r->startSetID, uint32_t{r->startIndex} + 1);
    cabreader::CloseCabinets(r);
    return result;
}
