/*
 * Hands out receipt numbers from a counter that stores the next number, either in a file of its
 * own or under ReceiptNumber in the INI file. Advancing takes a lock, reads the number, puts it
 * into the form and writes the number plus one; showing reads without lock or write. When a
 * counter file is named, the INI only supplies the starting number. A counter that cannot be read
 * ends the request, while one that cannot be written is logged and the number is still used.
 */
#include "formgate/request/receipt_counter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"
#include "platform/directories.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/profile.h"

namespace {

constexpr mode_t kCounterFileMode = 0644;
// Room for any int and its line end; a longer file is no counter of ours.
constexpr std::size_t kCounterFileMax = 32;

// Counting starts at 1 both without an INI file and without the key.
int IniNumber(const std::string& iniPath) {
    return iniPath.empty() ? 1 : platform::ReadProfileInt(iniPath, kIniSection, "ReceiptNumber", 1);
}

// The number in the counter file; the INI's while the file is not there yet. Empty with the
// reason when the file cannot be read or holds no number.
std::optional<int> ReadCounterFile(const std::string& counterFile, const std::string& iniPath, std::string& error) {
    const int fd = open(counterFile.c_str(), O_RDONLY | O_CLOEXEC);
    // With ReceiptNumber=500 and no file yet, 500 is handed out and 501 written to the new file;
    // from then on the INI's number is not consulted. Other errors must not fall back like this,
    // or old numbers would be given out again.
    if (fd < 0 && errno == ENOENT) return IniNumber(iniPath);
    if (fd < 0) {
        error = "could not open '" + counterFile + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // One byte more than the limit, so that a file that is too long shows itself by a size of 33.
    char text[kCounterFileMax + 1];
    ssize_t size;
    do {
        size = read(fd, text, sizeof text);
    } while (size < 0 && errno == EINTR);
    // Kept before close, which may change errno.
    const int readErrno = errno;
    close(fd);
    if (size < 0) {
        error = "could not read '" + counterFile + "': " + std::strerror(readErrno);
        return std::nullopt;
    }
    const std::string_view number = Trim(std::string_view(text, static_cast<std::size_t>(size)), kWhiteSpace);
    // One leading minus sign is allowed: "-5" passes, while "-", "12a" and an empty file are
    // refused.
    const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
    if (static_cast<std::size_t>(size) > kCounterFileMax || digits.empty() ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        error = "'" + counterFile + "' holds no receipt number; write the next number into it";
        return std::nullopt;
    }
    return platform::LeadingInt(number);
}

bool WriteCounterFile(const std::string& counterFile, int64_t number, std::string& error) {
    // Works on the file a symbolic link leads to, whose mode is also the one to keep;
    // kCounterFileMode serves only when there is no file yet.
    const std::string target = platform::ResolveLinks(counterFile);
    struct stat info {};
    const mode_t mode = stat(target.c_str(), &info) == 0 ? info.st_mode & 07777 : kCounterFileMode;
    return platform::ReplaceFile(target, std::to_string(number) + "\n", mode, "rcn", error);
}

// The next number, or the end of the request with the failure page when it cannot be known.
int CurrentNumber(const std::string& iniPath, const std::string& counterFile, const MailJob& job) {
    if (counterFile.empty()) return IniNumber(iniPath);
    std::string error;
    std::optional<int> number = ReadCounterFile(counterFile, iniPath, error);
    if (!number) {
        WriteLog(job, kLogFailure, "Receipt counter: %s; no receipt number handed out.\n", error.c_str());
        // This call must not return: the line after the block reads the number without a further
        // test.
        FailRequest(kUnavailableMessage, FailureKind::kUnavailable);
    }
    return *number;
}

}  // namespace

void AdvanceReceiptCounter(const std::string& iniPath, const std::string& counterFile, const MailJob& job,
                           CgiRequest& request) {
    // With neither file there is nothing to lock or to count in.
    if (iniPath.empty() && counterFile.empty()) {
        request.SetFormValue("RECEIPT_NUMBER", "1");
        WriteLog(job, kLogFailure, "No initialisation file found: receipt number 1 is not counted.\n");
        return;
    }
    // The lock is taken on the file that holds the count and before it is read; otherwise two
    // requests could read the same number.
    platform::FileLock lock(counterFile.empty() ? iniPath : counterFile);
    if (lock.TimedOut()) {
        WriteLog(job, kLogFailure, "Receipt counter: %s; no receipt number handed out.\n", lock.Error().c_str());
        FailRequest(kUnavailableMessage, FailureKind::kUnavailable);
    }
    const int number = CurrentNumber(iniPath, counterFile, job);
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(number));
    // Starts with the lock's reason, because without the lock neither write below runs to supply
    // one. In that case the number is used but not advanced, so the next request may get it too.
    std::string error = lock.Error();
    // Added in 64 bits, as 2147483647 plus one would overflow an int.
    const int64_t next = int64_t{number} + 1;
    if (lock.Held() &&
        (counterFile.empty()
             ? platform::WriteProfileString(iniPath, kIniSection, "ReceiptNumber", std::to_string(next), error)
             : WriteCounterFile(counterFile, next, error))) {
        return;
    }
    WriteLog(job, kLogFailure, "Receipt number %d handed out, but the counter was not advanced: %s\n", number,
             error.c_str());
}

// Nothing is reserved: a submission that advances the counter afterwards may receive the number
// shown here.
void ShowReceiptCounter(const std::string& iniPath, const std::string& counterFile, const MailJob& job,
                        CgiRequest& request) {
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(CurrentNumber(iniPath, counterFile, job)));
}

// Ends the request just as the other two do when the counter file is unreadable.
int NextFileReceipt(const std::string& iniPath, const std::string& counterFile, const MailJob& job) {
    return CurrentNumber(iniPath, counterFile, job);
}

// Both settings are needed: ReceiptCounter=store without a configured Store leaves the counting to
// the file or the INI.
bool ReceiptsFromStore(const Settings& settings) {
    return platform::EqualsIgnoreCase(settings.receiptCounter, "store") && StoreConfigured(settings);
}
