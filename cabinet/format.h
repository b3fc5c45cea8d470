// The on-disk layout of the cabinet format, version 1.3: structure sizes, field offsets, flag bits
// and the block checksum. Shared by the reader and the cabinet writer so that both agree on every
// byte. All integers are little-endian.
#pragma once

#include <cstdint>

// CFHEADER, at file offset 0.
inline constexpr uint32_t kCabHeaderSize = 36;
inline constexpr uint32_t kCabSignature = 0x4643534D;  // "MSCF"
inline constexpr uint16_t kCabVersion = 0x0103;
namespace cfheader {
inline constexpr uint32_t kSignature = 0;
inline constexpr uint32_t kCbCabinet = 8;
inline constexpr uint32_t kCoffFiles = 16;
inline constexpr uint32_t kVersion = 24;  // versionMinor, versionMajor read as one u16
inline constexpr uint32_t kCFolders = 26;
inline constexpr uint32_t kCFiles = 28;
inline constexpr uint32_t kFlags = 30;
inline constexpr uint32_t kSetID = 32;
inline constexpr uint32_t kICabinet = 34;
}  // namespace cfheader

inline constexpr uint16_t cfhdrPREV_CABINET = 0x0001;
inline constexpr uint16_t cfhdrNEXT_CABINET = 0x0002;
inline constexpr uint16_t cfhdrRESERVE_PRESENT = 0x0004;

// With cfhdrRESERVE_PRESENT: cbCFHeader (u16), cbCFFolder (u8), cbCFData (u8).
inline constexpr uint32_t kCabReserveSizesSize = 4;
// The names after the header hold at most this many characters before their terminator.
inline constexpr uint32_t kCabMaxNameLength = 255;

// CFFOLDER, followed by cbCFFolder reserved bytes.
inline constexpr uint32_t kCabFolderSize = 8;
namespace cffolder {
inline constexpr uint32_t kCoffCabStart = 0;
inline constexpr uint32_t kCCFData = 4;
inline constexpr uint32_t kTypeCompress = 6;
}  // namespace cffolder

// CFFILE, followed by the zero-terminated szName.
inline constexpr uint32_t kCabFileSize = 16;
namespace cffile {
inline constexpr uint32_t kCbFile = 0;
inline constexpr uint32_t kUoffFolderStart = 4;
inline constexpr uint32_t kIFolder = 8;
inline constexpr uint32_t kDate = 10;
inline constexpr uint32_t kTime = 12;
inline constexpr uint32_t kAttribs = 14;
}  // namespace cffile

inline constexpr uint16_t ifoldCONTINUED_FROM_PREV = 0xFFFD;
inline constexpr uint16_t ifoldCONTINUED_TO_NEXT = 0xFFFE;
inline constexpr uint16_t ifoldCONTINUED_PREV_AND_NEXT = 0xFFFF;

// Bits of attribs.
inline constexpr uint16_t kCabAttrReadOnly = 0x01;
inline constexpr uint16_t kCabAttrArchive = 0x20;
inline constexpr uint16_t _A_EXEC = 0x40;  // run after extraction; reported apart at the file's end

// CFDATA, followed by cbCFData reserved bytes and cbData compressed bytes. cbUncomp 0 marks the
// first piece of a block split across two cabinets.
inline constexpr uint32_t kCabDataSize = 8;
namespace cfdata {
inline constexpr uint32_t kCsum = 0;
inline constexpr uint32_t kCbData = 4;
inline constexpr uint32_t kCbUncomp = 6;
}  // namespace cfdata

constexpr uint16_t CabGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
constexpr uint32_t CabGetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
constexpr void CabPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void CabPutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The format's checksum of `size` bytes: four-byte little-endian groups combined by exclusive or
// into `seed`, then the one to three bytes left over.
uint32_t CabChecksum(const void* data, uint32_t size, uint32_t seed);

// The csum a data block must carry: the checksum of the header bytes from cbData on (cbData,
// cbUncomp and the reserved area, `headerTailSize` bytes), seeded with the checksum of the data.
uint32_t CabDataBlockChecksum(const uint8_t* headerTail, uint32_t headerTailSize, const uint8_t* data,
                              uint32_t dataSize);
