#include "setup/flow/ini_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/posix/staged_file.h"
#include "platform/profile.h"
#include "setup/sys/setup_platform.h"

namespace setup {
namespace {

constexpr const char* kSection = "Quillpost";
constexpr mode_t kNewFileMode = 0644;
constexpr const char* kLinkReason = "it is a symbolic link, and setup does not write through links";

std::string SystemReason() { return std::strerror(errno); }

// What a new file takes over from the one it replaces.
struct OldFile {
    bool exists = false;
    std::string content;
    mode_t mode = kNewFileMode;
    uid_t owner = 0;
    gid_t group = 0;
};

// An absent file reads as empty.
bool ReadOldFile(const cabposix::TargetTree& directory, const std::string& name, OldFile& old, std::string& failure) {
    std::string leaf;
    cabposix::PathFailure pathFailure;
    const std::optional<cabposix::Fd> parent = directory.OpenParent(name, false, &leaf, pathFailure);
    if (!parent) {
        failure = std::strerror(pathFailure.error);
        return false;
    }
    int fd = openat(parent->Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        failure = errno == ELOOP ? kLinkReason : SystemReason();
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) failure = SystemReason();
    if (ok && !S_ISREG(info.st_mode)) {
        failure = "it is not a regular file";
        ok = false;
    }
    char buffer[4096];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = SystemReason();
            ok = false;
        }
        if (n <= 0) break;
        old.content.append(buffer, static_cast<std::size_t>(n));
    }
    old = {true, std::move(old.content), info.st_mode & 07777, info.st_uid, info.st_gid};
    close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a new file beside the old one and renames it into place, which replaces a link rather
// than following it; a failure leaves the file as it was. The new file keeps the old one's
// permissions and owner, so formgate running as the web server's user can still advance its
// receipt counter.
bool ReplaceFile(const cabposix::TargetTree& directory, const std::string& name, const std::string& content,
                 const OldFile& old, std::string& failure) {
    cabposix::PathFailure pathFailure;
    const int fd = cabposix::StageFile(directory, name, {}, pathFailure);
    if (fd < 0) {
        failure = pathFailure.link ? kLinkReason : std::strerror(pathFailure.error);
        return false;
    }
    // Root gives the file back to its owner; anyone else can only keep it as their own.
    const bool owned = !old.exists || geteuid() != 0 || fchown(fd, old.owner, old.group) == 0;
    if (!owned || !WriteAll(fd, content) || fchmod(fd, old.mode) != 0 || fsync(fd) != 0) {
        failure = SystemReason();
        cabposix::DiscardStaged(fd);
        return false;
    }
    cabposix::CommitOutcome outcome;
    if (!cabposix::CommitStaged(fd, {}, outcome)) {
        failure = std::strerror(outcome.error);
        return false;
    }
    return true;
}

}  // namespace

std::string TemporaryDirectory() {
    std::string directory;
    if (ReadEnvironment("TMP", directory) || ReadEnvironment("TEMP", directory)) return directory;
    return "/tmp";
}

bool HasControlCharacter(std::string_view value) {
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

void ReadIniSettings(const std::string& path, std::string& smtpServer, std::string& defaultRecipient) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    smtpServer = platform::ReadProfileString(path, kSection, "SMTP", "");
    defaultRecipient = platform::ReadProfileString(path, kSection, "DefaultRecipient", "");
}

bool WriteSetupIniFile(const cabposix::TargetTree& directory, const std::string& name, const std::string& smtpServer,
                       const std::string& defaultRecipient, std::string& failure) {
    OldFile old;
    if (!ReadOldFile(directory, name, old, failure)) return false;
    CreateDirectoryLevel(TemporaryDirectory());
    std::string content = platform::SetProfileValue(old.content, kSection, "SMTP", smtpServer);
    content = platform::SetProfileValue(content, kSection, "DefaultRecipient", defaultRecipient);
    return ReplaceFile(directory, name, content, old, failure);
}

}  // namespace setup
