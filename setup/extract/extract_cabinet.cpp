/*
 * Runs one cabinet through the cabinet reader, either to extract it or only to add up its file
 * sizes. ExtractCabinet prepares the process-wide host, Walk opens the target tree and drives the
 * reader, and the callbacks leave their findings in the host until the result is handed to the
 * caller. Since that host is shared, one extraction must end before the next begins.
 */
#include "setup/extract/extract_cabinet.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "cabinet/cab_error_text.h"
#include "cabinet/cab_reader.h"
#include "cabinet/display_name.h"
#include "cabinet/posix/posix_host.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_callbacks.h"
#include "setup/extract/setup_notify.h"

namespace setup {
namespace {

// Adds each stored size as unsigned, so that one above 2147483647 does not count as negative. A
// request for a next cabinet is answered with -1, which stops the walk: only the one cabinet is
// measured.
int32_t CountFileBytes(int32_t type, CabNotification* notification) {
    if (type == NOTIFY_COPY_FILE) {
        *static_cast<int64_t*>(notification->user) += static_cast<uint32_t>(notification->size);
        return 0;  // skip: only the sizes are wanted
    }
    return type == NOTIFY_NEXT_CABINET ? -1 : 1;
}

// The reader's reason for a failed walk, unless the callbacks gave a more exact one.
void RecordReaderFailure(ExtractionHost& host, ExtractResult& result) {
    if (result.failure) return;
    int32_t code = host.readerError.code;
    std::string reason = CabErrorSentence(code);
    // SetupNotify answers a next cabinet that failed to open with -1, which reaches this point as
    // a user abort; the error saved there names the real cause.
    if (code == CABERR_USER_ABORT && host.nextCabinetError != 0) {
        code = host.nextCabinetError;
        reason = "the next cabinet '" + CabDisplayName(host.nextCabinet) + "' cannot be used: " + CabErrorSentence(code);
    }
    result.failure = ExtractFailure{host.currentFile, code, reason};
}

bool Walk(const std::string& cabinetName, const std::string& sourceDir, std::optional<cabposix::TargetTree> opened,
          ExtractionHost& host, ExtractResult& result) {
    // A tree the caller has already opened is used as it is; opening the path again could lead to
    // another directory.
    if (opened)
        host.tree = std::move(*opened);
    else
        host.tree.Open(host.targetDir);
    if (!host.tree.IsOpen()) {
        result.failure = ExtractFailure{"", CABERR_NONE,
                                        "cannot open the directory '" + CabDisplayName(host.targetDir) +
                                            "': " + std::strerror(errno)};
        return false;
    }
    CabReader* reader = cabposix::CreateReader(SetupHostCallbacks(), &host.readerError);
    if (reader == nullptr) {
        result.failure = ExtractFailure{"", host.readerError.code, CabErrorSentence(host.readerError.code)};
        return false;
    }
    const bool extracted =
        CabReaderExtract(reader, cabinetName.c_str(), sourceDir.c_str(), 0, SetupNotify, nullptr, nullptr);
    CabReaderDestroy(reader);
    // Comes after the walk, so that a reason recorded by the callbacks is already there and is
    // kept.
    if (!extracted) RecordReaderFailure(host, result);
    return extracted;
}

}  // namespace

// Turns "/opt/app  " into "/opt/app/" and leaves "/opt/app/" unchanged.
bool EnsureTrailingBackslash(std::string& text) {
    if (text.empty()) return false;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty() || text.back() != '/') text += '/';
    return true;
}

bool ExtractCabinet(const std::string& cabinetName, std::string& sourceDir, std::string& targetDir,
                    ExtractResult* result, std::optional<cabposix::TargetTree> opened) {
    ExtractResult outcome;
    // Checked before the host is touched, so a missing directory leaves its state alone.
    if (!EnsureTrailingBackslash(sourceDir) || !EnsureTrailingBackslash(targetDir)) {
        outcome.failure = ExtractFailure{"", CABERR_NONE, "no source or target directory was given"};
        if (result != nullptr) *result = std::move(outcome);
        return false;
    }
    ExtractionHost& host = TheExtractionHost();
    // The installation sequence passes the host's own text; any other caller's directory is used alike.
    if (&targetDir != &host.targetDir) host.targetDir = targetDir;
    if (host.progress != nullptr)
        host.progress->SetProgress(nullptr, ExtractProgressDialog::kUnchanged, host.extractTotalBytes);
    host.result = &outcome;
    // Clears what an earlier cabinet left; an old nextCabinetError could otherwise be reported as
    // the cause of a new failure.
    host.currentFile.clear();
    host.nextCabinet.clear();
    host.nextCabinetError = 0;
    const bool complete = Walk(cabinetName, sourceDir, std::move(opened), host, outcome);
    outcome.complete = complete;
    // outcome is a local variable, so the host must not keep pointing to it after the return.
    host.result = nullptr;
    host.tree = cabposix::TargetTree{};
    if (result != nullptr) *result = std::move(outcome);
    return complete;
}

// Uses the plain POSIX callbacks, so measuring neither moves the progress window nor pauses. A
// walk that fails midway gives 0, not the partial sum.
int64_t MeasureCabinetBytes(const std::string& cabinetName, const std::string& sourceDir) {
    CabError error{};
    CabReader* reader = cabposix::CreateReader(cabposix::PosixHostCallbacks(), &error);
    if (reader == nullptr) return 0;
    int64_t total = 0;
    bool walked = CabReaderExtract(reader, cabinetName.c_str(), sourceDir.c_str(), 0, CountFileBytes, nullptr, &total);
    CabReaderDestroy(reader);
    return walked ? total : 0;
}

}  // namespace setup
