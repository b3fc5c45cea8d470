/*
 * Answers the cabinet reader's notifications during an extraction. A file passes through two of
 * them: the first checks its name, stages it and returns the descriptor to write to, the second
 * commits it into place. Between the two, the host's currentFile carries the path, which is also
 * how a reader failure in mid-file gets its file name. Failures are recorded in the host's result
 * before the reader is told to stop.
 */
#include "setup/extract/setup_notify.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "cabinet/display_name.h"
#include "cabinet/dos_time.h"
#include "cabinet/posix/safe_path.h"
#include "cabinet/posix/staged_file.h"
#include "setup/extract/extraction_host.h"

namespace setup {
namespace {

constexpr int32_t kRunAfterExtraction = 1;  // the size field of NOTIFY_CLOSE_FILE_INFO
constexpr const char* kTemplatesDir = "Harlon/Templates/";

void ShowErrorBox() {
    ExtractionHost& host = TheExtractionHost();
    if (host.ui != nullptr) host.ui->ShowMessageBox(ApplicationMessage("Error", MessageButtons::kOk, MessageIcon::kWarning));
}

// Records why the extraction stops at `file` (the first reason wins) and shows the "Error" box.
void StopAt(const std::string& file, int32_t readerError, const std::string& reason) {
    ExtractionHost& host = TheExtractionHost();
    if (host.result != nullptr && !host.result->failure)
        host.result->failure = ExtractFailure{file, readerError, reason};
    ShowErrorBox();
}

int32_t OpenTargetFile(const CabNotification& notification) {
    ExtractionHost& host = TheExtractionHost();
    const std::optional<std::string> path = cabposix::RelativePathOf(notification.name1);
    if (!path) {
        std::string stored = notification.name1;
        for (char& c : stored)
            if (c == '\\') c = '/';
        // No usable relative path exists here, so the report carries the stored name with its
        // separators converted.
        StopAt(stored, CABERR_USER_ABORT,
               "the name '" + CabDisplayName(notification.name1) +
                   "' is empty, absolute or has '..' parts, which would leave the target directory");
        return -1;
    }
    const cabposix::StageOptions stage{.createDirectories = false,
                                       .replaceExisting = true,
                                       .keepChangedAsOld = KeptWhenChanged(*path)};
    cabposix::PathFailure failure;
    const int fd = cabposix::StageFile(host.tree, *path, stage, failure);
    if (fd == -1) {
        // The failing part is relative to the target tree; the prefix gives the user a full path.
        failure.part = host.targetDir + failure.part;
        StopAt(*path, CABERR_USER_ABORT, cabposix::DescribePathFailure(failure));
        return -1;
    }
    // Set only once staging has succeeded; FinishFile relies on it for the path to report and to
    // list as kept.
    host.currentFile = *path;
    if (host.progress != nullptr) {
        // Names are inserted as plain text, never read as formatting or terminal control.
        std::string status =
            "Extracting '" + CabDisplayName(notification.name1) + "' to '" + CabDisplayName(host.targetDir) + "'...";
        // Changes only the text; the position moves in SetupWrite as chunks are written.
        host.progress->SetProgress(&status, ExtractProgressDialog::kUnchanged, ExtractProgressDialog::kUnchanged);
    }
    return fd;
}

// A file is installed only once it is renamed into place; one that cannot be stops the extraction.
int32_t FinishFile(const CabNotification& notification) {
    ExtractionHost& host = TheExtractionHost();
    // Copied before the clearing, because the messages and the kept-file entry below still need
    // the path.
    const std::string path = host.currentFile;
    host.currentFile.clear();
    const cabposix::FileFinish finish{DosDateTimeToEpoch(notification.date, notification.time),
                                      notification.size == kRunAfterExtraction};
    cabposix::CommitOutcome outcome;
    if (!cabposix::CommitStaged(notification.file, finish, outcome)) {
        // Recorded before returning 0, so that RecordReaderFailure finds this reason and leaves it
        // in place of the reader's general one.
        StopAt(path, CABERR_TARGET_FILE,
               "cannot write '" + CabDisplayName(host.targetDir + path) + "': " + std::strerror(outcome.error));
        return 0;
    }
    // targetDir already ends in '/', so "/opt/app/" and "README.TXT" give
    // "/opt/app/README.TXT.old".
    if (outcome.keptOld && host.result != nullptr) host.result->keptAsOld.push_back(host.targetDir + path + ".old");
    return 1;
}

}  // namespace

// Compares the path below targetDir, with case: "Harlon/Templates/a.txt" matches,
// "docs/README.TXT" does not. Searching backwards from position 0 tests for the prefix alone.
bool KeptWhenChanged(const std::string& relativePath) {
    return relativePath == "README.TXT" || relativePath.rfind(kTemplatesDir, 0) == 0;
}

// The meaning of the result depends on the type: a descriptor or -1 for a file to copy, 1 or 0 for
// a file to close, and 1 or -1 for a next cabinet.
int32_t SetupNotify(int32_t type, CabNotification* notification) {
    switch (type) {
        case NOTIFY_COPY_FILE:
            return OpenTargetFile(*notification);
        case NOTIFY_CLOSE_FILE_INFO:
            return FinishFile(*notification);
        case NOTIFY_NEXT_CABINET:
            // Asking again after a failed attempt would never end.
            TheExtractionHost().nextCabinet = notification->name1;
            // Kept for RecordReaderFailure, which would otherwise see only a user abort.
            TheExtractionHost().nextCabinetError = notification->error;
            return notification->error != 0 ? -1 : 1;
        default:
            return 1;
    }
}

}  // namespace setup
