// Cabinets for reader tests, made by the cabinet writer and put into a MemoryHost, with the
// offsets of the structures a test may want to damage.
#pragma once

#include <string>
#include <vector>

#include "cabinet/format.h"
#include "tests/cabinet/memory_host.h"
#include "tools/cabwriter/cab_writer.h"

namespace cabtest {

std::vector<uint8_t> Bytes(const std::string& text);
cabwriter::FileEntry File(const std::string& name, std::vector<uint8_t> data, uint16_t attribs = 0x20);

// A folder of `files` with stored (type 0) or MSZIP (type 1) encoding.
cabwriter::Folder StoredFolder(std::vector<cabwriter::FileEntry> files);
cabwriter::Folder MszipFolder(std::vector<cabwriter::FileEntry> files);

// Writes the cabinets into the host under their names; returns the names.
std::vector<std::string> Install(MemoryHost& host, std::vector<cabwriter::Folder> folders,
                                 const cabwriter::CabinetOptions& options = {});

// Offsets inside a written cabinet.
uint32_t FolderEntryOffset(const std::vector<uint8_t>& cab, uint32_t folder);
uint32_t FirstFileEntryOffset(const std::vector<uint8_t>& cab);
uint32_t FirstDataBlockOffset(const std::vector<uint8_t>& cab, uint32_t folder = 0);

}  // namespace cabtest
