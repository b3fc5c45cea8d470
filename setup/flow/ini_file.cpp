#include "setup/flow/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "setup/sys/setup_platform.h"

namespace setup {

std::string TemporaryDirectory() {
    std::string directory;
    if (ReadEnvironment("TMP", directory) || ReadEnvironment("TEMP", directory)) return directory;
    return "/tmp";
}

bool WriteSetupIniFile(const std::string& path, const std::string& smtpServer, const std::string& defaultRecipient,
                       std::string& failure) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        failure = std::strerror(errno);
        return false;
    }
    CreateDirectoryLevel(TemporaryDirectory());
    std::string content = "[Quillpost]\nSMTP=" + smtpServer + "\nDefaultRecipient=" + defaultRecipient + "\n";
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    if (std::fclose(file) != 0) written = false;
    if (!written) failure = std::strerror(errno);
    return written;
}

}  // namespace setup
