// The notify callback that makes the extraction's decisions: which files, where, what to do with
// names that would leave the target directory or files that exist already.
#include "cabinet/cabtool/extract_command.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/cabtool/dos_time.h"
#include "cabinet/cabtool/error_text.h"
#include "cabinet/cabtool/posix_host.h"
#include "cabinet/cabtool/target_path.h"

namespace cabtool {

namespace {

// Progress is shown for cabinets of at least this size when standard error is a terminal.
constexpr off_t kProgressMinimum = 4 * 1024 * 1024;

struct Session {
    explicit Session(const Options& o) : options(o) {}
    const Options& options;
    std::string cabinetName;     // the cabinet being walked
    bool firstCabinet = true;    // the one the user named, not one reached by following the set
    bool sawInfo = false;
    std::string nextCabinet;     // named by the walked cabinet's header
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

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

bool Selected(const Options& o, const std::string& path) {
    if (o.patterns.empty()) return true;
    for (const std::string& p : o.patterns)
        if (fnmatch(p.c_str(), path.c_str(), 0) == 0) return true;
    return false;
}

// The handle for a file about to be extracted, or 0 to skip it.
int32_t OpenTarget(Session& s, const std::string& path) {
    const Options& o = s.options;
    if (o.command == Command::Test) return kSinkHandle;
    if (o.toStdout) return dup(STDOUT_FILENO);
    const std::string full = o.directory + "/" + path;
    if (!CreateParentDirectories(full)) {
        Warn("cannot create the directories for " + Quoted(full) + ": " + std::strerror(errno));
        ++s.skipped;
        return 0;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (o.overwrite ? O_TRUNC : O_EXCL);
    const int fd = open(full.c_str(), flags, 0666);
    if (fd == -1) {
        if (errno == EEXIST)
            Warn(Quoted(full) + " exists and is kept (-o overwrites it)");
        else
            Warn("cannot create " + Quoted(full) + ": " + std::strerror(errno));
        ++s.skipped;
        return 0;
    }
    if (!o.quiet) std::printf("%s\n", path.c_str());
    return fd;
}

int32_t CopyFile(Session& s, CabNotification* n) {
    const std::optional<std::string> path = RelativePathOf(n->name1, s.options.lowercase);
    if (!path) {
        Warn("refusing " + Quoted(n->name1) + ": the name is empty, absolute or has '..' parts");
        ++s.skipped;
        return 0;
    }
    if (!Selected(s.options, *path)) return 0;
    const int32_t handle = OpenTarget(s, *path);
    if (handle > 0) {
        s.currentFile = *path;
        s.bytes += static_cast<uint32_t>(n->size);
    }
    return handle;
}

int32_t CloseFile(Session& s, CabNotification* n) {
    ++s.files;
    s.currentFile.clear();
    if (n->file == kSinkHandle) return 1;
    if (!s.options.toStdout) {
        const time_t when = DosToTime(n->date, n->time);
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        futimens(n->file, times);
    }
    if (close(n->file) != 0) {
        Warn("writing " + Quoted(n->name1) + " failed: " + std::strerror(errno));
        return 0;
    }
    return 1;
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
    case NOTIFY_CABINET_INFO:
        if (!s.sawInfo) s.nextCabinet = n->name1;
        s.sawInfo = true;
        return 0;
    case NOTIFY_PARTIAL_FILE:
        if (s.firstCabinet) {
            const std::optional<std::string> path = RelativePathOf(n->name1, s.options.lowercase);
            if (path && Selected(s.options, *path)) {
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
        std::fprintf(stderr, "\r%3d%% of %s", percent, s.cabinetName.c_str());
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
    std::string where = "cabinet '" + s.cabinetName + "'";
    if (code == CABERR_USER_ABORT && s.nextCabinetError != 0) {
        code = s.nextCabinetError;
        where = s.noNextCabinet ? "cabinet '" + s.cabinetName + "', whose data runs past its end with no next cabinet named"
                                : "next cabinet of '" + s.cabinetName + "'";
    }
    if (!s.currentFile.empty()) where = "file '" + s.currentFile + "' in " + where;
    std::fprintf(stderr, "cabtool: %s: %s; %s\n", CabErrorName(code), CabErrorSentence(code), where.c_str());
}

}  // namespace

int RunExtract(const Options& options) {
    Session s(options);
    CabError error{};
    CabReader* reader = CreateHostReader(&error);
    if (reader == nullptr) {
        std::fprintf(stderr, "cabtool: %s: %s\n", CabErrorName(error.code), CabErrorSentence(error.code));
        return kExitCabinetFailed;
    }
    const std::string dir = DirectoryOf(options.cabinet);
    int status = kExitOk;
    for (s.cabinetName = BaseNameOf(options.cabinet); !s.cabinetName.empty(); s.firstCabinet = false) {
        s.sawInfo = false;
        s.nextCabinet.clear();
        StartProgress(s, dir + s.cabinetName);
        const bool ok = CabReaderExtract(reader, s.cabinetName.c_str(), dir.c_str(), 0, Notify, ShowProgress, &s);
        EndProgress(s);
        if (!ok) {
            ReportFailure(s, error);
            status = kExitCabinetFailed;
            break;
        }
        s.cabinetName = s.nextCabinet;
    }
    CabReaderDestroy(reader);
    if (status == kExitOk && options.command == Command::Test && !options.quiet)
        std::printf("%u files, %llu bytes: all decoded and checked\n", s.files, static_cast<unsigned long long>(s.bytes));
    if (status == kExitOk && s.skipped > 0) status = kExitFilesSkipped;
    return status;
}

}  // namespace cabtool
