// The cabinet reader: walks a cabinet's file list and extracts the files its caller asks for,
// following a folder into the next cabinets of a set. All memory and file access goes through the
// host callbacks given at creation, every decision through the notify callback given per
// extraction; the reader never opens an output file itself. A reader is used by one thread at a time.
#pragma once

#include <cstdint>

#include "cabinet/codec.h"

// The caller's error record. The reader writes it only when an error occurs and never clears it.
struct CabError {
    int32_t code;    // one of CABERR_*
    int32_t detail;  // 0, or the version word found for CABERR_UNSUPPORTED_VERSION
    int32_t failed;  // set to 1 whenever an error is recorded
};

inline constexpr int32_t CABERR_NONE = 0;
inline constexpr int32_t CABERR_CABINET_NOT_FOUND = 1;
inline constexpr int32_t CABERR_NOT_A_CABINET = 2;
inline constexpr int32_t CABERR_UNSUPPORTED_VERSION = 3;
inline constexpr int32_t CABERR_CORRUPT_CABINET = 4;
inline constexpr int32_t CABERR_ALLOC_FAIL = 5;
inline constexpr int32_t CABERR_BAD_COMPRESSION_TYPE = 6;
inline constexpr int32_t CABERR_DECOMPRESS_FAIL = 7;
inline constexpr int32_t CABERR_TARGET_FILE = 8;
inline constexpr int32_t CABERR_RESERVE_MISMATCH = 9;
inline constexpr int32_t CABERR_WRONG_CABINET = 10;
inline constexpr int32_t CABERR_USER_ABORT = 11;
// Beyond the eleven above: a set that leads back to a cabinet already met (a cabinet naming itself,
// or two naming each other), and a next cabinet's name that is not a plain file name (it has '/',
// '\\' or is "..") and would lead out of the set's directory.
inline constexpr int32_t CABERR_SET_LOOP = 12;
inline constexpr int32_t CABERR_NEXT_NAME_REFUSED = 13;

// The notification types given to CabNotifyFn.
inline constexpr int32_t NOTIFY_CABINET_INFO = 0;
inline constexpr int32_t NOTIFY_PARTIAL_FILE = 1;
inline constexpr int32_t NOTIFY_COPY_FILE = 2;
inline constexpr int32_t NOTIFY_CLOSE_FILE_INFO = 3;
inline constexpr int32_t NOTIFY_NEXT_CABINET = 4;
inline constexpr int32_t NOTIFY_ENUMERATE = 5;

// Sizes of the reader's name texts, terminator included.
inline constexpr uint32_t kCabNameBufferSize = 256;   // szCabinetNext and the like: 255 characters
inline constexpr uint32_t kCabPathBufferSize = 257;   // cabinetPath: 256 characters

// The one record the reader passes to every notification. Fields a notification does not set keep
// the values of earlier notifications.
struct CabNotification {
    int32_t size;       // file size, list position or the run-after-extraction flag
    const char* name1;
    const char* name2;
    char* name3;        // at NOTIFY_NEXT_CABINET the cabinet path, which the callback may rewrite
    void* user;         // the value given to CabReaderExtract
    int32_t file;       // output file handle
    uint16_t date;      // MS-DOS date
    uint16_t time;      // MS-DOS time
    uint16_t attribs;
    uint16_t setID;
    uint16_t cabinetIndex;
    uint16_t folder;    // iFolder of the entry, or the files-remaining count at NOTIFY_ENUMERATE
    int32_t error;      // CABERR_* of a failed attempt to open the next cabinet, else 0
};

// Answers -1 to abort. What other answers mean depends on the type (see NOTIFY_*).
using CabNotifyFn = int32_t (*)(int32_t type, CabNotification* notification);

// The optional raw-data hook: sees every cabinet header, folder entry and data block as read.
inline constexpr int32_t HOOK_NEW_CABINET = 0;
inline constexpr int32_t HOOK_NEW_FOLDER = 1;
inline constexpr int32_t HOOK_DATA_BLOCK = 2;

struct CabHookNewCabinet {
    const uint8_t* reserve;  // the header's reserved area, nullptr when there is none
    uint16_t reserveSize;
    uint16_t setID;
    int32_t iCabinet;
};

struct CabHookNewFolder {
    const uint8_t* reserve;  // the folder entry's reserved area, nullptr when there is none
    uint16_t reserveSize;
    uint16_t folderIndex;
};

struct CabHookDataBlock {
    const uint8_t* reserve;  // the block's reserved area, nullptr when there is none
    uint16_t reserveSize;
    uint8_t* data;           // this piece's compressed bytes in the reader's input buffer; may be changed in place
    uint16_t cbData;         // for the second piece of a split block, the size of both pieces
    int32_t split;           // 1 when the block is a piece of a split block
    uint16_t firstPieceSize; // bytes of the first piece already in the buffer before this piece
};

struct CabBlockHookCall {
    int32_t type;  // HOOK_*
    void* user;
    union {
        CabHookNewCabinet newCabinet;
        CabHookNewFolder newFolder;
        CabHookDataBlock dataBlock;
    };
};

// Runs after a block's checksum test and before the codec sees it. -1 aborts; anything else continues.
using CabBlockHookFn = int32_t (*)(CabBlockHookCall* call);

// The reader's state; owned by the caller from CabReaderCreate to CabReaderDestroy.
struct CabReader;

// A new reader, or nullptr (with CABERR_ALLOC_FAIL recorded) when its memory cannot be allocated.
// cpuType is passed through to the Quantum codec.
CabReader* CabReaderCreate(CabAllocFn alloc, CabFreeFn free, CabOpenFn open, CabReadFn read, CabWriteFn write,
                           CabCloseFn close, CabSeekFn seek, int32_t cpuType, CabError* error);

// Walks the cabinet cabinetPath + cabinetName (no separator is inserted, so the path ends in one)
// to the end of its file list. False on any error, which is recorded in the error record. hook may
// be nullptr; flags is unused (pass 0). May be called several times on one reader.
bool CabReaderExtract(CabReader* reader, const char* cabinetName, const char* cabinetPath, int32_t flags,
                      CabNotifyFn notify, CabBlockHookFn hook, void* user);

// The set's next cabinet: the one that the cabinet the last walk started at names in its header,
// "" at the end of the set (or before the first walk).
const char* CabReaderNextCabinet(const CabReader* reader);

// Walks the set's next cabinet (CabReaderNextCabinet) in the directory of the set's first cabinet,
// as CabReaderExtract walks the first. It must carry the same setID and the next index: a lower
// index gives CABERR_SET_LOOP, so a set that names a cabinet again ends instead of running on; a
// name with a path in it gives CABERR_NEXT_NAME_REFUSED. Moving into a following cabinet for a
// continued file applies the same two checks.
bool CabReaderExtractNext(CabReader* reader, int32_t flags, CabNotifyFn notify, CabBlockHookFn hook, void* user);

// Releases the codec, every buffer and open cabinet handle, and the reader itself. Always true.
bool CabReaderDestroy(CabReader* reader);
