// The compression type word of each folder of a cabinet file, for listing; the reader itself does
// not report them. Reads only the header part and the folder table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cabtool {

// The folders' type words, empty when the file's header part cannot be read.
std::vector<uint16_t> FolderTypesOf(const std::string& path);

// "stored", "MSZIP", "Quantum/15", "LZX/21" or "unknown".
std::string CompressionName(uint16_t typeCompress);

}  // namespace cabtool
