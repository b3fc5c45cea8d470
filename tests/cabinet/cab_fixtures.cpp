// Writer-made cabinets in memory.
#include "tests/cabinet/cab_fixtures.h"

#include <gtest/gtest.h>

#include "cabinet/header_layout.h"

namespace cabtest {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

cabwriter::FileEntry File(const std::string& name, std::vector<uint8_t> data, uint16_t attribs) {
    cabwriter::FileEntry file;
    file.name = name;
    file.data = std::move(data);
    file.attribs = attribs;
    // The packed date 0x5A21 holds year 45 counted from 1980, month 1 and day 1, and the time
    // 0x6000 holds hour 12, so the listing in the cabtool tests shows 2025-01-01 12:00:00.
    file.date = 0x5A21;
    file.time = 0x6000;
    return file;
}

cabwriter::Folder StoredFolder(std::vector<cabwriter::FileEntry> files) {
    return cabwriter::Folder{cabwriter::MakeStoredEncoder(), std::move(files)};
}

cabwriter::Folder MszipFolder(std::vector<cabwriter::FileEntry> files) {
    return cabwriter::Folder{cabwriter::MakeMszipEncoder(), std::move(files)};
}

// The names come back in set order, so names[0] is where extraction starts and names[1] is the
// cabinet a test damages or moves.
std::vector<std::string> Install(MemoryHost& host, std::vector<cabwriter::Folder> folders,
                                 const cabwriter::CabinetOptions& options) {
    std::vector<std::string> names;
    for (auto& image : cabwriter::WriteCabinets(folders, options)) {
        names.push_back(image.name);
        host.files[image.name] = std::move(image.bytes);
    }
    return names;
}

namespace {
CabHeaderLayout LayoutOf(const std::vector<uint8_t>& cab) {
    CabHeaderLayout layout{};
    EXPECT_TRUE(CabScanHeader(cab.data(), cab.size(), &layout));
    return layout;
}
}  // namespace

// The entry size comes from the scanned header and not from a constant, because a cabinet may
// reserve extra bytes in each folder entry.
uint32_t FolderEntryOffset(const std::vector<uint8_t>& cab, uint32_t folder) {
    const CabHeaderLayout layout = LayoutOf(cab);
    return layout.folderTable + folder * layout.folderEntrySize;
}

uint32_t FirstFileEntryOffset(const std::vector<uint8_t>& cab) { return CabGetU32(&cab[cfheader::kCoffFiles]); }

// The folder entry stores the block's position from the start of the cabinet, so the value indexes
// `cab` directly.
uint32_t FirstDataBlockOffset(const std::vector<uint8_t>& cab, uint32_t folder) {
    return CabGetU32(&cab[FolderEntryOffset(cab, folder) + cffolder::kCoffCabStart]);
}

}  // namespace cabtest
