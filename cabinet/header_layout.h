// Where the structures of a cabinet image in memory begin, from its header part: for tools and
// tests that look at cabinet bytes directly. The reader itself reads through the host callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

struct CabHeaderLayout {
    uint32_t folderTable;      // offset of the first CFFOLDER entry
    uint32_t folderEntrySize;  // 8 + cbCFFolder
    uint32_t dataHeaderSize;   // 8 + cbCFData
    uint16_t folders;          // cFolders
};

// False when `size` bytes do not hold a cabinet signature and the whole header part.
bool CabScanHeader(const uint8_t* bytes, size_t size, CabHeaderLayout* layout);
