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

// Every field is given its value before its first use; CabReaderCreate zeroes the record and sets
// the ones marked "at creation".
struct CabReader {
    // Given at creation and kept for the reader's life.
    CabError* error;        // the caller's error record
    CabHostCallbacks host;  // memory and files, handed on to every codec
    int32_t cpuType;        // passed through to the Quantum codec

    // Given per extraction (CabReaderExtract / CabReaderExtractNext).
    CabNotifyFn notify;
    CabBlockHookFn hook;    // nullptr: no raw-data hook
    void* user;             // handed back in every notification and hook call

    // The cabinet being read: two handles on it (-1 when closed, at creation -1), so the file list
    // is read in order through listHandle while dataHandle moves through folders and blocks.
    int32_t listHandle;
    int32_t dataHandle;
    uint8_t header[kCabHeaderSize];        // its CFHEADER as read
    char szCabinetPrev[kCabNameBufferSize];  // the names its header part holds, "" when absent
    char szDiskPrev[kCabNameBufferSize];
    char szCabinetNext[kCabNameBufferSize];
    char szDiskNext[kCabNameBufferSize];
    char cabinetPath[kCabPathBufferSize];    // put before every cabinet name; NOTIFY_NEXT_CABINET may rewrite it
    char fullCabinetName[kCabFullNameBufferSize];  // cabinetPath + name, as given to the open callback
    uint32_t folderDataOffset;  // where its CFFOLDER array begins

    // The cabinet a walk started at, for moving on to the next cabinet of its set.
    char setPath[kCabPathBufferSize];     // the directory given with the set's first cabinet
    char startNext[kCabNameBufferSize];   // the next cabinet the starting cabinet names, "" at the end of the set
    uint16_t startSetID;
    uint16_t startIndex;                  // iCabinet of the starting cabinet
    bool started;                         // a walk has opened its first cabinet

    // Reserve sizes, remembered from the first cabinet that has them (at creation 0xFFFF: unknown),
    // and the buffers sized by them; these outlive an extraction.
    uint32_t headerReserveSize;
    uint32_t folderEntrySize;   // 8 + cbCFFolder
    uint32_t dataHeaderSize;    // 8 + cbCFData
    uint8_t* headerReserve;     // abReserve of the header, nullptr when there is none
    uint8_t* folderEntry;       // the CFFOLDER of currentFolder
    uint8_t* dataHeader;        // the CFDATA header of the block in the buffers

    // The walk over the file list.
    uint16_t filesRemaining;    // entries still to read in this cabinet's list
    uint16_t continuedToSkip;   // declined entries continued into the next cabinet, skipped there
    uint32_t inContinuation;    // 1 once the walk has moved into a following cabinet
    uint8_t fileEntry[kCabFileSize];        // the current CFFILE
    char fileName[kCabNameBufferSize + 1];  // its name
    int32_t outputHandle;       // the file being written, -1 when none (at creation -1)

    // The decoding position: the block decoded in outputBuffer starts blockOffset bytes into
    // currentFolder's data (0xFFFF: none set up; at creation 0xFFFF), with blocksRemaining of
    // the folder's blocks left in this cabinet.
    uint32_t currentFolder;
    uint32_t blockOffset;
    uint16_t blocksRemaining;

    // The codec: its type word (15 without one, at creation 15), its operations and instance, and
    // the two buffers of its sizes that every decompress call is lent.
    uint16_t currentType;
    const CodecOps* codecOps;   // nullptr for stored data
    CodecHandle codec;
    uint32_t maxBlockSize;
    uint32_t maxInputSize;
    uint8_t* inputBuffer;
    uint8_t* outputBuffer;

    // The records handed to the callbacks.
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
// With expectSet, the cabinet must carry setID and the index iCabinet (up to 0xFFFF): an earlier
// index of the same set is a loop (CABERR_SET_LOOP), anything else CABERR_WRONG_CABINET.
bool OpenCabinet(CabReader* r, const char* name, bool expectSet, uint16_t setID, uint32_t iCabinet);
// True for a next cabinet's name that stays in the set's directory: no '/', no '\\', not "." or "..".
bool IsPlainCabinetName(const char* name);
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
