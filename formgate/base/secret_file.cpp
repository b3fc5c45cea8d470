/*
 * Loads a secret through the platform reader and turns each status into either the trimmed secret
 * or a refusal text that names the path.
 */
#include "formgate/base/secret_file.h"

#include <cstdio>

#include "formgate/base/text.h"
#include "platform/secret_file.h"

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error) {
    platform::SecretFile file = platform::ReadSecretFile(path, kMaxSecretBytes);
    switch (file.status) {
    case platform::SecretFile::Status::kUnreadable:
        error = "the secret file '" + path + "' cannot be read: " + file.error;
        return false;
    case platform::SecretFile::Status::kReadableByOthers: {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(file.mode & 0777));
        error = "the secret file '" + path + "' may be read by others (mode " + mode + "); not used: chmod o-r it";
        return false;
    }
    case platform::SecretFile::Status::kRead:
        break;
    }
    // Trim returns a view into file.secret, so the copy into `secret` must be made before that
    // buffer is wiped.
    secret = Trim(file.secret, kWhiteSpace);
    platform::WipeSecret(file.secret);
    // White space alone trims to nothing and is refused too.
    if (secret.empty()) error = "the secret file '" + path + "' holds no secret";
    return !secret.empty();
}
