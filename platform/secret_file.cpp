/*
 * Opens the file, judges its permission bits and then reads up to the line end or the limit;
 * status starts as kUnreadable, so the error path just adds the reason.
 */
#include "platform/secret_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

SecretFile ReadSecretFile(const std::string& path, std::size_t maxLength) {
    SecretFile read;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
    struct stat status {};
    // Asks the open file, not the path, so the bits judged are those of the file that is read.
    if (!file || fstat(fileno(file.get()), &status) != 0) {
        read.error = std::strerror(errno);
        return read;
    }
    if ((status.st_mode & S_IROTH) != 0) {
        read.status = SecretFile::Status::kReadableByOthers;
        read.mode = status.st_mode & 07777;
        return read;
    }
    for (int c; read.secret.size() < maxLength && (c = std::fgetc(file.get())) != EOF && c != '\n';) {
        read.secret += static_cast<char>(c);
    }
    while (!read.secret.empty() && read.secret.back() == '\r') read.secret.pop_back();
    read.status = SecretFile::Status::kRead;
    return read;
}

void WipeSecret(std::string& text) {
    // Must come before clear(), which sets the size to 0; unlike a memset, this call is not
    // optimised away.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace platform
