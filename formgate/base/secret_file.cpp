#include "formgate/base/secret_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error) {
    UniqueFile file = OpenFile(path, "rb");
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0) {
        error = "the secret file '" + path + "' cannot be read: " + std::strerror(errno);
        return false;
    }
    if ((status.st_mode & S_IROTH) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 0777));
        error = "the secret file '" + path + "' may be read by others (mode " + mode + "); not used: chmod o-r it";
        return false;
    }
    std::string text(kMaxSecretBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    secret = Trim(text, kWhiteSpace);
    if (secret.empty()) error = "the secret file '" + path + "' holds no secret";
    return !secret.empty();
}
