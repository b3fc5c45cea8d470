#include "setup/extract/setup_notify.h"

#include <ctime>
#include <sys/stat.h>

#include "setup/extract/dos_time.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_callbacks.h"

namespace setup {
namespace {

constexpr int32_t kRunAfterExtraction = 1;  // the size field of NOTIFY_CLOSE_FILE_INFO

void ShowErrorBox() {
    ExtractionHost& host = TheExtractionHost();
    if (host.ui != nullptr) host.ui->ShowMessageBox(ApplicationMessage("Error", MessageButtons::kOk, MessageIcon::kWarning));
}

int32_t OpenTargetFile(const CabNotification& notification) {
    ExtractionHost& host = TheExtractionHost();
    std::string name = LocalNameFromCabinet(notification.name1);
    int32_t handle = name.empty() ? -1 : SetupOpen((host.targetDir + name).c_str(), kCopyFileOpenFlags, kCopyFileMode);
    if (handle == -1) {
        ShowErrorBox();
        return -1;
    }
    if (host.progress != nullptr) {
        // Names are inserted as plain text, never read as formatting.
        std::string status = "Extracting '" + std::string(notification.name1) + "' to '" + host.targetDir + "'...";
        host.progress->SetProgress(&status, ExtractProgressDialog::kUnchanged, ExtractProgressDialog::kUnchanged);
    }
    return handle;
}

// A file marked to run after extraction is a program; here that needs the permission to execute.
void MarkExecutable(int32_t handle) {
    struct stat info;
    if (fstat(handle, &info) == 0) fchmod(handle, (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

void StampAndClose(const CabNotification& notification) {
    if (notification.size == kRunAfterExtraction) MarkExecutable(notification.file);
    std::time_t when;
    if (DosDateTimeToEpoch(notification.date, notification.time, when)) {
        timespec times[2] = {{when, 0}, {when, 0}};  // last access, last write
        futimens(notification.file, times);
    }
    if (SetupClose(notification.file) == -1) ShowErrorBox();
}

}  // namespace

std::string LocalNameFromCabinet(const char* storedName) {
    std::string name(storedName);
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name.front() == '/') return {};
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return name;
}

int32_t SetupNotify(int32_t type, CabNotification* notification) {
    switch (type) {
        case NOTIFY_COPY_FILE:
            return OpenTargetFile(*notification);
        case NOTIFY_CLOSE_FILE_INFO:
            StampAndClose(*notification);
            return 1;
        case NOTIFY_NEXT_CABINET:
            // Asking again after a failed attempt would never end.
            return notification->error != 0 ? -1 : 1;
        default:
            return 1;
    }
}

}  // namespace setup
