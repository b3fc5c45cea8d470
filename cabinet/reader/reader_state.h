// The reader's state record and the steps of an extraction, shared by the reader's source files.
// Every step returns false after recording its error; nothing here calls the platform.
#pragma once

#include <cstdint>

#include "cabinet/cab_reader.h"
#include "cabinet/codec_dispatch.h"
#include "cabinet/format.h"

inline constexpr int32_t kCabClosedHandle = -1;
inline constexpr uint32_t kCabNoFolder = 0xFFFF;
inline constexpr uint32_t kCabSizeUnknown = 0xFFFF;
inline constexpr uint32_t kCabOpenFlags = CAB_OPEN_BINARY;
inline constexpr uint32_t kCabFullNameBufferSize = 258;

struct CabReader {
    CabError* error;
    CabFreeFn free;
    CabAllocFn alloc;
    CabOpenFn open;
    CabReadFn read;
    CabWriteFn write;
    CabCloseFn close;
    CabSeekFn seek;
    int32_t cpuType;
    CabNotifyFn notify;
    CabBlockHookFn hook;
    uint32_t folderDataOffset;
    uint32_t blockOffset;
    CodecHandle codec;
    const CodecOps* codecOps;
    void* user;
    uint8_t* inputBuffer;
    uint8_t* outputBuffer;
    uint8_t* folderEntry;
    uint8_t* dataHeader;
    uint8_t* headerReserve;
    uint8_t header[kCabHeaderSize];
    uint8_t fileEntry[kCabFileSize];
    int32_t dataHandle;
    int32_t listHandle;
    int32_t outputHandle;
    uint32_t currentFolder;
    uint32_t maxBlockSize;
    uint32_t maxInputSize;
    uint32_t inContinuation;
    uint32_t headerReserveSize;
    uint32_t folderEntrySize;
    uint32_t dataHeaderSize;
    // 16-bit counters, as the format's counts are.
    uint16_t filesRemaining;
    uint16_t continuedToSkip;
    uint16_t blocksRemaining;
    uint16_t currentType;
    char fileName[kCabNameBufferSize + 1];
    char szCabinetPrev[kCabNameBufferSize];
    char szDiskPrev[kCabNameBufferSize];
    char szCabinetNext[kCabNameBufferSize];
    char szDiskNext[kCabNameBufferSize];
    char cabinetPath[kCabPathBufferSize];
    char fullCabinetName[kCabFullNameBufferSize];
    CabNotification notification;
    CabBlockHookCall hookCall;
};

namespace cabreader {

// Records an error and returns false.
bool Fail(CabReader* r, int32_t code, int32_t detail = 0);

inline uint16_t HeaderU16(const CabReader* r, uint32_t offset) { return CabGetU16(r->header + offset); }
inline uint16_t FileU16(const CabReader* r, uint32_t offset) { return CabGetU16(r->fileEntry + offset); }
inline uint32_t FileU32(const CabReader* r, uint32_t offset) { return CabGetU32(r->fileEntry + offset); }
inline uint16_t DataU16(const CabReader* r, uint32_t offset) { return CabGetU16(r->dataHeader + offset); }

// Sends a notification; -1 from the callback records CABERR_USER_ABORT.
bool Notify(CabReader* r, int32_t type, int32_t* answer);
// Calls the raw-data hook, if present; -1 records CABERR_USER_ABORT.
bool CallHook(CabReader* r);

// Cabinets: cabinet_open.cpp.
bool OpenCabinet(CabReader* r, const char* name, bool expectSet, uint16_t setID, uint16_t iCabinet);
bool ReadFileEntry(CabReader* r);
void CloseCabinets(CabReader* r);
bool MoveToNextCabinet(CabReader* r);

// Folders and blocks: folder_decode.cpp and codec_select.cpp.
bool SelectCodec(CabReader* r, uint16_t typeCompress);
bool ResetCodec(CabReader* r);
bool ReadFolderEntry(CabReader* r, uint32_t folder);
bool SetUpFolder(CabReader* r, uint32_t folder);
bool MoveToNextBlock(CabReader* r);

}  // namespace cabreader
