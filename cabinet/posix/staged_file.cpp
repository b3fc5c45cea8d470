/*
 * Writes a file under a temporary name and gives it its final name only on commit. StageFile opens
 * the parent directory through the tree, creates the temporary file and records descriptor,
 * directory, names and options in one process-wide list. The caller writes through the descriptor;
 * CommitStaged or DiscardStaged then looks it up, takes the record out and closes it. Both work
 * relative to the recorded directory descriptor, so they reach the same directory even if its path
 * has changed meanwhile.
 */
#include "cabinet/posix/staged_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace cabposix {
namespace {

constexpr size_t kLeafInTempName = 200;  // keeps the temporary name within NAME_MAX
constexpr int kTempNameTries = 100;
constexpr int kFirstFreeDescriptor = 3;  // 0 would read as "skip the file" to the reader

struct Staged {
    int fd;
    Fd dir;
    std::string leaf;
    std::string temp;
    StageOptions options;
};

// The files being extracted: one at a time in practice, a few at most.
std::vector<Staged>& StagedFiles() {
    static std::vector<Staged> files;
    return files;
}

std::vector<Staged>::iterator Find(int fd) {
    auto& files = StagedFiles();
    return std::find_if(files.begin(), files.end(), [fd](const Staged& s) { return s.fd == fd; });
}

// The record leaves the list before the descriptor is closed, so a number the system reuses later
// is not mistaken for a staged file. The iterator is invalid afterwards.
Staged Take(std::vector<Staged>::iterator it) {
    Staged staged = std::move(*it);
    StagedFiles().erase(it);
    return staged;
}

// Uses pread, so both file positions stay where they are. A read error or unequal read lengths
// count as a difference, so in doubt the old file is kept.
bool SameContent(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
    char bufferA[16384], bufferB[16384];
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t gotA = pread(a, bufferA, sizeof bufferA, at);
        const ssize_t gotB = pread(b, bufferB, sizeof bufferB, at);
        if (gotA <= 0 || gotA != gotB || std::equal(bufferA, bufferA + gotA, bufferB) == false) return false;
        at += gotA;
    }
    return true;
}

// True when an existing regular file at the final place differs from the staged one.
bool ExistingDiffers(const Staged& s) {
    // O_NONBLOCK keeps the open from waiting on a FIFO at that place; the S_ISREG test then rules
    // it out.
    Fd existing(openat(s.dir.Get(), s.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!existing.Valid() || fstat(existing.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return !SameContent(s.fd, existing.Get());
}

bool Finish(int fd, const FileFinish& finish) {
    if (finish.modified) {
        // Stamped after the data is written, since a later write would move the modification time
        // again. The fchmod below leaves it alone.
        const struct timespec times[2] = {{*finish.modified, 0}, {*finish.modified, 0}};  // access, write
        if (futimens(fd, times) != 0) return false;
    }
    if (finish.executable) {
        struct stat info;
        // Shifting the read bits right by 2 puts them on the execute bits: 0644 has 0444, which
        // becomes 0111 and gives 0755, while 0640 gives 0750. The mask 07777 drops the file type.
        if (fstat(fd, &info) != 0 || fchmod(fd, (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2)) != 0)
            return false;
    }
    return true;
}

bool Rename(const Staged& s, bool keepOld, bool& keptOld) {
    const int dir = s.dir.Get();
    // Check and rename are one step in the kernel, so a file that appeared after StageFile looked
    // is kept and the commit fails with EEXIST.
    if (!s.options.replaceExisting) return renameat2(dir, s.temp.c_str(), dir, s.leaf.c_str(), RENAME_NOREPLACE) == 0;
    if (keepOld) {
        // This rename replaces an earlier NAME.old.
        if (renameat(dir, s.leaf.c_str(), dir, (s.leaf + ".old").c_str()) != 0) return false;
        keptOld = true;
    }
    return renameat(dir, s.temp.c_str(), dir, s.leaf.c_str()) == 0;
}

}  // namespace

int StageFile(const TargetTree& tree, const std::string& relative, const StageOptions& options,
              PathFailure& failure) {
    std::string leaf;
    std::optional<Fd> dir = tree.OpenParent(relative, options.createDirectories, &leaf, failure);
    if (!dir) return -1;
    struct stat info;
    // Examines the name itself and not a link's target, so a dangling link is found too.
    if (fstatat(dir->Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool link = S_ISLNK(info.st_mode);
        if (link || S_ISDIR(info.st_mode) || !options.replaceExisting) {
            failure = {relative, link, link ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : EEXIST};
            return -1;
        }
    }
    static unsigned serial = 0;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        // For setup.exe in process 4711 the first name is .setup.exe.4711-1.part. The serial grows
        // with each attempt, so no name is tried twice until it wraps.
        std::string temp = "." + leaf.substr(0, kLeafInTempName) + "." + std::to_string(getpid()) + "-" +
                           std::to_string(++serial) + ".part";
        int fd = openat(dir->Get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 && fd < kFirstFreeDescriptor) {
            // With a standard stream closed, openat can return 0, 1 or 2. F_DUPFD_CLOEXEC picks
            // the lowest free number from 3 up.
            const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
            const int error = errno;
            close(fd);
            fd = moved;
            if (fd < 0) {
                unlinkat(dir->Get(), temp.c_str(), 0);
                // close and unlinkat may have changed errno, which is read after the loop.
                errno = error;
                break;
            }
        }
        if (fd >= 0) {
            StagedFiles().push_back({fd, std::move(*dir), leaf, std::move(temp), options});
            return fd;
        }
        // Only a taken name is worth another try; other errors would come back with the next
        // serial.
        if (errno != EEXIST) break;
    }
    failure = {relative, false, errno};
    return -1;
}

bool CommitStaged(int fd, const FileFinish& finish, CommitOutcome& outcome) {
    outcome = {};
    auto it = Find(fd);
    if (it == StagedFiles().end()) {
        outcome.error = EBADF;
        return false;
    }
    Staged s = Take(it);
    // Needs the open descriptor, so it precedes the close. Later steps record an error only while
    // ok still holds, so the first one is reported.
    bool ok = Finish(fd, finish);
    if (!ok) outcome.error = errno;
    // Compared while the staged file is still open.
    const bool keepOld = ok && s.options.replaceExisting && s.options.keepChangedAsOld && ExistingDiffers(s);
    // close can report a delayed write error, so the rename waits for its result.
    if (close(fd) != 0 && ok) {
        ok = false;
        outcome.error = errno;
    }
    if (ok && !Rename(s, keepOld, outcome.keptOld)) {
        ok = false;
        outcome.error = errno;
    }
    // On each failure path the file still has its temporary name, as the rename onto the final one
    // is the last step.
    if (!ok) unlinkat(s.dir.Get(), s.temp.c_str(), 0);
    return ok;
}

bool DiscardStaged(int fd) {
    auto it = Find(fd);
    if (it == StagedFiles().end()) return false;
    Staged s = Take(it);
    close(fd);
    unlinkat(s.dir.Get(), s.temp.c_str(), 0);
    return true;
}

bool IsStaged(int fd) { return Find(fd) != StagedFiles().end(); }

}  // namespace cabposix
