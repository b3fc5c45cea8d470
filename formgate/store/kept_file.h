// The bytes of an uploaded file as a store keeps them: read whole from its temporary file, with
// their SHA-256. One file at a time is held in memory; uploads are bounded by MaxUploadBytes.
#pragma once

#include <string>

struct KeptFile {
    std::string bytes;
    std::string sha256;
};

// Throws StoreError naming the file when it cannot be read.
KeptFile ReadKeptFile(const std::string& path);
