// Folder table of a cabinet file.
#include "cabinet/cabtool/folder_types.h"

#include <fstream>
#include <iterator>

#include "cabinet/codec.h"
#include "cabinet/format.h"

namespace cabtool {

std::vector<uint16_t> FolderTypesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes;
    // The header part and folder table lie within the first 64 KB plus the reserve and names.
    bytes.resize(0x30000);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() < kCabHeaderSize || CabGetU32(&bytes[cfheader::kSignature]) != kCabSignature) return {};
    const uint16_t flags = CabGetU16(&bytes[cfheader::kFlags]);
    size_t at = kCabHeaderSize;
    uint32_t folderReserve = 0;
    if (flags & cfhdrRESERVE_PRESENT) {
        if (at + kCabReserveSizesSize > bytes.size()) return {};
        folderReserve = bytes[at + 2];
        at += kCabReserveSizesSize + CabGetU16(&bytes[at]);
    }
    const int names = ((flags & cfhdrPREV_CABINET) ? 2 : 0) + ((flags & cfhdrNEXT_CABINET) ? 2 : 0);
    for (int i = 0; i < names; ++i) {
        while (at < bytes.size() && bytes[at] != 0) ++at;
        ++at;
    }
    std::vector<uint16_t> types;
    const uint16_t folders = CabGetU16(&bytes[cfheader::kCFolders]);
    for (uint16_t i = 0; i < folders; ++i, at += kCabFolderSize + folderReserve) {
        if (at + kCabFolderSize > bytes.size()) return {};
        types.push_back(CabGetU16(&bytes[at + cffolder::kTypeCompress]));
    }
    return types;
}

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
