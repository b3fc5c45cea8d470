// The notify callback that makes the extraction's decisions: which files, where, what to do with
// names that would leave the target directory, links planted below it or files that exist already.
#include "cabinet/cabtool/extract_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cabinet/cab_error_text.h"
#include "cabinet/cabtool/patterns.h"
#include "cabinet/display_name.h"
#include "cabinet/dos_time.h"
#include "cabinet/posix/posix_host.h"
#include "cabinet/posix/staged_file.h"

namespace cabtool {

namespace {

// Progress is shown for cabinets of at least this size when standard error is a terminal.
constexpr off_t kProgressMinimum = 4 * 1024 * 1024;
constexpr int32_t kRunAfterExtraction = 1;  // the size field of NOTIFY_CLOSE_FILE_INFO

struct Session {
    explicit Session(const Options& o) : options(o), patterns(o.patterns, o.ignoreCase) {}
    const Options& options;
    Patterns patterns;
    cabposix::TargetTree tree;
    std::string cabinetName;     // the cabinet being walked
    bool firstCabinet = true;    // the one the user named, not one reached by following the set
    std::string currentFile;     // the file being written, for messages
    int32_t nextCabinetError = 0;
    bool noNextCabinet = false;
    unsigned files = 0;
    uint64_t bytes = 0;
    unsigned skipped = 0;
    bool progress = false;
    off_t cabinetSize = 0;
    off_t consumed = 0;
    int shownPercent = -1;
};

// Warnings go to standard error even with -q, which only silences the names and the summary.
void Warn(const std::string& message) { std::fprintf(stderr, "cabtool: %s\n", message.c_str()); }

std::string Quoted(const std::string& text) { return "'" + CabDisplayName(text) + "'"; }

std::string TargetPath(const Options& o, const std::string& path) { return o.directory + "/" + path; }

// Makes the target directory and its parents as mkdir -p does; the user's own path may hold links.
bool CreateDirectoryPath(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

void ReportRefusedPlace(const Session& s, cabposix::PathFailure failure) {
    failure.part = TargetPath(s.options, failure.part);
    if (failure.error == EEXIST)
        Warn(Quoted(failure.part) + " exists and is kept (-o overwrites it)");
    else
        Warn(cabposix::DescribePathFailure(failure));
}

// The handle for a file about to be extracted, or 0 to skip it.
int32_t OpenTarget(Session& s, const std::string& path) {
    const Options& o = s.options;
    if (o.command == Command::Test) return open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (o.toStdout) return dup(STDOUT_FILENO);
    cabposix::PathFailure failure;
    const cabposix::StageOptions stage{.createDirectories = true, .replaceExisting = o.overwrite};
    const int fd = cabposix::StageFile(s.tree, path, stage, failure);
    if (fd == -1) {
        ReportRefusedPlace(s, failure);
        ++s.skipped;
        return 0;
    }
    if (!o.quiet) std::printf("%s\n", CabDisplayName(path).c_str());
    return fd;
}

int32_t CopyFile(Session& s, CabNotification* n) {
    const std::optional<std::string> path = cabposix::RelativePathOf(n->name1, s.options.lowercase);
    if (!path) {
        Warn("refusing " + Quoted(n->name1) + ": the name is empty, absolute or has '..' parts");
        ++s.skipped;
        return 0;
    }
    if (!s.patterns.Select(*path)) return 0;
    const int32_t handle = OpenTarget(s, *path);
    if (handle > 0) {
        s.currentFile = *path;
        s.bytes += static_cast<uint32_t>(n->size);
    }
    return handle;
}

int32_t CloseFile(Session& s, CabNotification* n) {
    ++s.files;
    const std::string path = s.currentFile;
    s.currentFile.clear();
    if (!cabposix::IsStaged(n->file)) return close(n->file) == 0 ? 1 : 0;
    // An entry without a valid date keeps the time of its extraction.
    const cabposix::FileFinish finish{DosDateTimeToEpoch(n->date, n->time), n->size == kRunAfterExtraction};
    cabposix::CommitOutcome outcome;
    if (cabposix::CommitStaged(n->file, finish, outcome)) return 1;
    if (outcome.error == EEXIST) {
        // Someone else made the file while it was being extracted.
        ReportRefusedPlace(s, {path, false, EEXIST});
        ++s.skipped;
        return 1;
    }
    Warn("writing " + Quoted(TargetPath(s.options, path)) + " failed: " + std::strerror(outcome.error));
    return 0;
}

int32_t NextCabinet(Session& s, CabNotification* n) {
    if (n->error != 0) {
        s.nextCabinetError = n->error;
        return -1;
    }
    if (n->name1[0] == '\0') {
        // The folder's data runs on, but this cabinet is the last of its set.
        s.nextCabinetError = CABERR_CORRUPT_CABINET;
        s.noNextCabinet = true;
        return -1;
    }
    return 1;
}

int32_t Notify(int32_t type, CabNotification* n) {
    Session& s = *static_cast<Session*>(n->user);
    switch (type) {
    case NOTIFY_PARTIAL_FILE:
        if (s.firstCabinet) {
            const std::optional<std::string> path = cabposix::RelativePathOf(n->name1, s.options.lowercase);
            if (path && s.patterns.Select(*path)) {
                Warn("skipping " + Quoted(*path) + ": it begins in the previous cabinet " + Quoted(n->name2));
                ++s.skipped;
            }
        }
        return 0;
    case NOTIFY_COPY_FILE:
        return CopyFile(s, n);
    case NOTIFY_CLOSE_FILE_INFO:
        return CloseFile(s, n);
    case NOTIFY_NEXT_CABINET:
        return NextCabinet(s, n);
    default:
        return 0;
    }
}

int32_t ShowProgress(CabBlockHookCall* call) {
    Session& s = *static_cast<Session*>(call->user);
    if (!s.progress || call->type != HOOK_DATA_BLOCK) return 0;
    s.consumed += call->dataBlock.cbData;
    const int percent = static_cast<int>(std::min<off_t>(100, s.consumed * 100 / s.cabinetSize));
    if (percent != s.shownPercent) {
        std::fprintf(stderr, "\r%3d%% of %s", percent, CabDisplayName(s.cabinetName).c_str());
        s.shownPercent = percent;
    }
    return 0;
}

void StartProgress(Session& s, const std::string& path) {
    struct stat st;
    s.cabinetSize = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    s.progress = !s.options.quiet && isatty(STDERR_FILENO) && s.cabinetSize >= kProgressMinimum;
    s.consumed = 0;
    s.shownPercent = -1;
}

void EndProgress(const Session& s) {
    if (s.progress && s.shownPercent >= 0) std::fputc('\n', stderr);
}

void ReportFailure(const Session& s, const CabError& error) {
    int32_t code = error.code;
    std::string where = "cabinet " + Quoted(s.cabinetName);
    if (code == CABERR_USER_ABORT && s.nextCabinetError != 0) {
        code = s.nextCabinetError;
        where = s.noNextCabinet ? where + ", whose data runs past its end with no next cabinet named"
                                : "next cabinet of " + Quoted(s.cabinetName);
    }
    if (!s.currentFile.empty()) where = "file " + Quoted(s.currentFile) + " in " + where;
    std::fprintf(stderr, "cabtool: %s: %s; %s\n", CabErrorName(code), CabErrorSentence(code), where.c_str());
}

bool OpenTargetTree(Session& s) {
    const Options& o = s.options;
    if (o.command == Command::Test || o.toStdout) return true;
    if (CreateDirectoryPath(o.directory) && s.tree.Open(o.directory)) return true;
    Warn("cannot use the target directory " + Quoted(o.directory) + ": " + std::strerror(errno));
    return false;
}

// Walks the named cabinet and then each next cabinet of its set; false after reporting a failure.
bool WalkSet(Session& s, CabReader* reader, CabError& error) {
    const std::string dir = DirectoryOf(s.options.cabinet);
    s.cabinetName = BaseNameOf(s.options.cabinet);
    for (;;) {
        StartProgress(s, dir + s.cabinetName);
        const bool ok = s.firstCabinet
                            ? CabReaderExtract(reader, s.cabinetName.c_str(), dir.c_str(), 0, Notify, ShowProgress, &s)
                            : CabReaderExtractNext(reader, 0, Notify, ShowProgress, &s);
        EndProgress(s);
        if (!ok) {
            ReportFailure(s, error);
            return false;
        }
        s.cabinetName = CabReaderNextCabinet(reader);
        if (s.cabinetName.empty()) return true;
        s.firstCabinet = false;
    }
}

}  // namespace

int RunExtract(const Options& options) {
    Session s(options);
    if (!OpenTargetTree(s)) return kExitCabinetFailed;
    CabError error{};
    CabReader* reader = cabposix::CreateReader(cabposix::PosixHostCallbacks(), &error);
    if (reader == nullptr) {
        std::fprintf(stderr, "cabtool: %s: %s\n", CabErrorName(error.code), CabErrorSentence(error.code));
        return kExitCabinetFailed;
    }
    const bool walked = WalkSet(s, reader, error);
    CabReaderDestroy(reader);
    if (!walked) return kExitCabinetFailed;
    for (const std::string& pattern : s.patterns.Unmatched()) {
        Warn("no file in the cabinet matches " + Quoted(pattern));
        ++s.skipped;
    }
    if (options.command == Command::Test && !options.quiet)
        std::printf("%u files, %llu bytes: all decoded and checked\n", s.files, static_cast<unsigned long long>(s.bytes));
    return s.skipped > 0 ? kExitFilesSkipped : kExitOk;
}

}  // namespace cabtool
