// Writer-made cabinets in memory.
#include "tests/cabinet/cab_fixtures.h"

namespace cabtest {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

cabwriter::FileEntry File(const std::string& name, std::vector<uint8_t> data, uint16_t attribs) {
    cabwriter::FileEntry file;
    file.name = name;
    file.data = std::move(data);
    file.attribs = attribs;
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
uint32_t FolderTableOffset(const std::vector<uint8_t>& cab) {
    uint32_t at = kCabHeaderSize;
    const uint16_t flags = CabGetU16(&cab[cfheader::kFlags]);
    if (flags & cfhdrRESERVE_PRESENT) at += kCabReserveSizesSize + CabGetU16(&cab[at]);
    for (uint16_t flag : {cfhdrPREV_CABINET, cfhdrNEXT_CABINET}) {
        if ((flags & flag) == 0) continue;
        for (int name = 0; name < 2; ++name) {
            while (cab[at] != 0) ++at;
            ++at;
        }
    }
    return at;
}

uint32_t FolderEntrySize(const std::vector<uint8_t>& cab) {
    const bool reserve = CabGetU16(&cab[cfheader::kFlags]) & cfhdrRESERVE_PRESENT;
    return kCabFolderSize + (reserve ? cab[kCabHeaderSize + 2] : 0);
}
}  // namespace

uint32_t FolderEntryOffset(const std::vector<uint8_t>& cab, uint32_t folder) {
    return FolderTableOffset(cab) + folder * FolderEntrySize(cab);
}

uint32_t FirstFileEntryOffset(const std::vector<uint8_t>& cab) { return CabGetU32(&cab[cfheader::kCoffFiles]); }

uint32_t FirstDataBlockOffset(const std::vector<uint8_t>& cab, uint32_t folder) {
    return CabGetU32(&cab[FolderEntryOffset(cab, folder) + cffolder::kCoffCabStart]);
}

}  // namespace cabtest
