// The header part: CFHEADER, the optional reserve sizes and area, the optional cabinet names.
#include "cabinet/header_layout.h"

#include "cabinet/format.h"

bool CabScanHeader(const uint8_t* bytes, size_t size, CabHeaderLayout* layout) {
    if (size < kCabHeaderSize || CabGetU32(bytes + cfheader::kSignature) != kCabSignature) return false;
    const uint16_t flags = CabGetU16(bytes + cfheader::kFlags);
    size_t at = kCabHeaderSize;
    uint32_t folderReserve = 0, dataReserve = 0;
    if (flags & cfhdrRESERVE_PRESENT) {
        if (at + kCabReserveSizesSize > size) return false;
        folderReserve = bytes[at + 2];
        dataReserve = bytes[at + 3];
        // A reserved area of 20 bytes gives 36 + 4 + 20 = 60. The sum may pass size; the name loop
        // then reads nothing and the final test refuses.
        at += kCabReserveSizesSize + CabGetU16(bytes + at);
    }
    // Each flag brings two zero-terminated strings.
    const int names = ((flags & cfhdrPREV_CABINET) ? 2 : 0) + ((flags & cfhdrNEXT_CABINET) ? 2 : 0);
    for (int i = 0; i < names; ++i) {
        while (at < size && bytes[at] != 0) ++at;
        // Steps over the terminator; if none was found, at becomes size + 1 or more and fails the
        // test below.
        ++at;
    }
    if (at > size) return false;
    *layout = CabHeaderLayout{static_cast<uint32_t>(at), kCabFolderSize + folderReserve, kCabDataSize + dataReserve,
                              CabGetU16(bytes + cfheader::kCFolders)};
    return true;
}
