// A file that holds one secret (a password, a key) on its first line: read only when nobody but
// its owner and group may read it, so a secret left world-readable is refused rather than used.
// The caller words the failure for its own log; the secret never appears in it.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

struct SecretFile {
    enum class Status { kRead, kUnreadable, kReadableByOthers } status = Status::kUnreadable;
    std::string secret;  // kRead: the first line without its line end, at most the limit's length
    std::string error;   // kUnreadable: why (the system's words)
    mode_t mode = 0;     // kReadableByOthers: the file's permission bits
};

SecretFile ReadSecretFile(const std::string& path, std::size_t maxLength);

// Overwrites the text's bytes before it is let go, so a secret does not linger in freed memory.
void WipeSecret(std::string& text);

}  // namespace platform
