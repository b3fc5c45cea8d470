// Folder table of a cabinet file.
#include "cabinet/cabtool/folder_types.h"

#include <fstream>

#include "cabinet/codec.h"
#include "cabinet/format.h"
#include "cabinet/header_layout.h"

namespace cabtool {

namespace {
// The header part holds at most 64 KB of reserve and four names of 256 bytes.
constexpr size_t kHeaderPartRoom = kCabHeaderSize + kCabReserveSizesSize + 0xFFFF + 4 * 256;

// Returns only the bytes actually read, so a result shorter than `count` tells the caller that the
// file ended early or could not be read.
std::vector<uint8_t> ReadAt(std::ifstream& in, std::streamoff offset, size_t count) {
    std::vector<uint8_t> bytes(count);
    // Asking for the full header room in a small cabinet runs into the end of the file and sets
    // failbit; without clearing it the next seek and read would do nothing.
    in.clear();
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}
}  // namespace

std::vector<uint16_t> FolderTypesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> header = ReadAt(in, 0, kHeaderPartRoom);
    CabHeaderLayout layout;
    if (!CabScanHeader(header.data(), header.size(), &layout)) return {};
    const std::vector<uint8_t> table = ReadAt(in, layout.folderTable, size_t{layout.folders} * layout.folderEntrySize);
    // A table cut short gives no types at all, not a partial list whose last entry would pass for
    // the last folder.
    if (table.size() != size_t{layout.folders} * layout.folderEntrySize) return {};
    std::vector<uint16_t> types;
    for (size_t at = 0; at < table.size(); at += layout.folderEntrySize)
        types.push_back(CabGetU16(&table[at + cffolder::kTypeCompress]));
    return types;
}

// For 0x1503 the low four bits give 3, LZX, and bits 8-12 give 0x15, so the text is "LZX/21".
std::string CompressionName(uint16_t typeCompress) {
    switch (CodecTypeOf(typeCompress)) {
    case CODEC_TYPE_STORED:
        return "stored";
    case CODEC_TYPE_MSZIP:
        return "MSZIP";
    case CODEC_TYPE_QUANTUM:
        return "Quantum/" + std::to_string(CodecWindowOf(typeCompress));
    case CODEC_TYPE_LZX:
        return "LZX/" + std::to_string(CodecWindowOf(typeCompress));
    default:
        return "unknown";
    }
}

}  // namespace cabtool
