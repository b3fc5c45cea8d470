/*
 * Loads a whole uploaded file into memory and computes its SHA-256 in the same pass, throwing
 * StoreError when it cannot be opened or read.
 */
#include "formgate/store/kept_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "formgate/store/sha256.h"
#include "formgate/store/store_error.h"

KeptFile ReadKeptFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw StoreError("the uploaded file " + path + " cannot be read: " + std::strerror(errno));
    KeptFile kept;
    Sha256 digest;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        kept.bytes.append(buffer, n);
        digest.Add(std::string_view(buffer, n));
    }
    // fread returns 0 at the end of the file and on an error alike; this check keeps a partial
    // copy from being returned.
    if (std::ferror(file.get())) throw StoreError("the uploaded file " + path + " cannot be read: " + std::strerror(errno));
    kept.sha256 = digest.HexDigest();
    return kept;
}
