// The cabinet writer: lays out folders of files into one cabinet or a set of cabinets, with
// reserve areas, checksums, blocks split across cabinets and files continued across them, so that
// the reader can extract every file by walking the cabinets in order. Works in memory; SaveCabinets
// writes the result to files. Failures throw std::runtime_error with a sentence saying why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/cabwriter/block_encoder.h"

namespace cabwriter {

struct FileEntry {
    std::string name;  // stored as given, up to 255 characters; '\\' separates directory parts
    std::vector<uint8_t> data;
    uint16_t date = 0x5A21;  // MS-DOS date: 2025-01-01
    uint16_t time = 0;       // MS-DOS time
    uint16_t attribs = 0x20; // archive
};

// One folder: its files' data, concatenated in this order, compressed by one encoder.
struct Folder {
    std::unique_ptr<BlockEncoder> encoder;
    std::vector<FileEntry> files;
};

struct CabinetOptions {
    uint16_t setID = 0x1234;
    std::vector<uint8_t> headerReserve;  // abReserve of the header; non-empty sets cfhdrRESERVE_PRESENT
    uint8_t folderReserveSize = 0;       // each filled with the byte value of the folder's index
    uint8_t dataReserveSize = 0;         // each filled with 0x5A
    bool reservePresent = false;         // set cfhdrRESERVE_PRESENT even when all three sizes are 0
    bool checksums = true;               // false writes csum 0
    // Bytes of data blocks (headers included) one cabinet may hold; 0 puts everything in one cabinet.
    // When a block does not fit, it is split between this cabinet and the next.
    uint32_t maxDataPerCabinet = 0;
    // Name of cabinet i (0-based) of the set; by default NumberedCabinetName("cabinet.cab", i).
    std::function<std::string(unsigned)> cabinetName;
    // Single cabinets only: lists the file entries last to first, so entries come out of data order.
    bool reverseFileList = false;
};

struct CabinetImage {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The cabinets of the set, in order. The folders' encoders are used and left at the end of their data.
std::vector<CabinetImage> WriteCabinets(std::vector<Folder>& folders, const CabinetOptions& options);

// Writes each image to directory/name (directory "" is the current one).
void SaveCabinets(const std::vector<CabinetImage>& images, const std::string& directory);

// "stem.ext" numbered for a set: index 0 keeps the name, index i becomes "stem<i+1>.ext".
std::string NumberedCabinetName(const std::string& firstName, unsigned index);

}  // namespace cabwriter
