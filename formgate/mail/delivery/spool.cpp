/*
 * Keeps each queued entry as one file, a text envelope followed by the content, and moves it
 * between directories by rename. Store writes under tmp and renames into new; from there Remove
 * deletes the entry, or MoveToFailed parks it under failed, where Requeue can bring it back. A
 * small file under state remembers the attempts and the last error. The methods that change a
 * stored entry do not lock it themselves; a caller that needs it held does so through Store or
 * Lock.
 */
#include "formgate/mail/delivery/spool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/durable_file.h"

namespace {

// Carries its line end, unlike the kind line below, because it is written as it stands;
// ReadEnvelope adds the '\n' back before comparing.
constexpr const char* kMagicLine = "formgate-spool 1\n";
constexpr const char* kWebhookKindLine = "kind webhook";
constexpr const char* kParts[] = {"tmp", "new", "failed", "state"};
// The widest a time in seconds and a process id are written.
constexpr std::size_t kMaxSecondsDigits = 20;
constexpr std::size_t kMaxPidDigits = 10;

// "seconds.nanosecondsPpid": unique on this host, sorts by age, and tells when it was spooled.
// Within one process (the lanes of queue serve spool notices at once) each id is later than the
// one before, so two are never the same.
std::string NewId() {
    static std::atomic<long long> last{0};
    auto now = std::chrono::system_clock::now().time_since_epoch();
    long long nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    long long previous = last.load();
    do {
        // A failed exchange loads the newer value into `previous`, and the next round goes one
        // past it. The same step covers a clock that stands still or runs back: with `last` at 500
        // and the clock at 480, the id gets 501.
        nanos = std::max(nanos, previous + 1);
    } while (!last.compare_exchange_weak(previous, nanos));
    char id[64];
    // The nanoseconds are padded to nine digits so that text order is time order: 7 ns is written
    // as .000000007.
    std::snprintf(id, sizeof id, "%lld.%09lldP%d", nanos / 1000000000, nanos % 1000000000, static_cast<int>(getpid()));
    return id;
}

// The content's length is written with a fixed width, so it can be filled in after the content.
constexpr int kLengthDigits = 20;
constexpr std::size_t kMaxEnvelopeLine = 8192;

// Writes the envelope; `lengthAt` gets the offset of the length's digits.
bool WriteEnvelope(std::FILE* file, const SpoolEnvelope& envelope, long long length, long& lengthAt) {
    std::fputs(kMagicLine, file);
    if (envelope.kind == SpoolKind::kWebhook) {
        std::fprintf(file, "%s\nurl %s\n", kWebhookKindLine, envelope.url.c_str());
        if (!envelope.secretFile.empty()) std::fprintf(file, "secret-file %s\n", envelope.secretFile.c_str());
    } else {
        std::fprintf(file, "from %s\n", envelope.sender.c_str());
        for (const std::string& recipient : envelope.recipients) std::fprintf(file, "to %s\n", recipient.c_str());
        if (envelope.signAtDelivery) std::fputs("sign-at-delivery\n", file);
        if (envelope.notice) std::fputs("notice\n", file);
    }
    std::fputs("length ", file);
    lengthAt = std::ftell(file);
    std::fprintf(file, "%0*lld\n", kLengthDigits, length);
    // The empty line ends the envelope; ReadEnvelope takes what follows it as content.
    return std::fputs("\n", file) >= 0;
}

// Overwrites the digits in place and returns to the end. 1234 is written as 00000000000000001234,
// as many bytes as the zeros before, so nothing behind them moves.
bool WriteLength(std::FILE* file, long lengthAt, long long length) {
    long end = std::ftell(file);
    return std::fseek(file, lengthAt, SEEK_SET) == 0 && std::fprintf(file, "%0*lld", kLengthDigits, length) > 0 &&
           std::fseek(file, end, SEEK_SET) == 0;
}

// False at the end of the file or when the line passes the limit (`line` then holds what came).
bool ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(file)) != EOF;) {
        // Tested before the limit, so a line of exactly 8192 bytes still passes. A last line
        // without its '\n' counts as cut off.
        if (c == '\n') return true;
        if (line.size() == kMaxEnvelopeLine) return false;
        line.push_back(static_cast<char>(c));
    }
    return false;
}

// An entry of a kind this program does not know (one a newer formgate spooled): not damaged, only
// not for this program to send.
constexpr const char* kUnknownKind = "unknown kind";

// "" when the envelope is whole and the content as long as it says; else what is wrong.
std::string ReadEnvelope(std::FILE* file, SpoolEnvelope& envelope) {
    std::string line;
    if (!ReadLine(file, line) || line + "\n" != kMagicLine) return "it is no spool file (its first line is not 'formgate-spool 1')";
    bool hasSender = false;
    // Stays -1 when no length line comes, and the size check below is then skipped.
    long long length = -1;
    // A line that matches no branch is passed over, whereas an unknown kind ends the reading at
    // once.
    for (;;) {
        if (!ReadLine(file, line)) return "its envelope is cut off or holds an overlong line";
        if (line.empty()) break;
        if (line.starts_with("kind ")) {
            if (line != kWebhookKindLine) return kUnknownKind;
            envelope.kind = SpoolKind::kWebhook;
        } else if (line.starts_with("from ")) {
            envelope.sender = line.substr(5);
            // Kept apart from the text because "from " with nothing after it is a valid empty
            // sender; a missing line is not.
            hasSender = true;
        } else if (line.starts_with("to ")) {
            envelope.recipients.push_back(line.substr(3));
        } else if (line == "sign-at-delivery") {
            envelope.signAtDelivery = true;
        } else if (line == "notice") {
            envelope.notice = true;
        } else if (line.starts_with("url ")) {
            envelope.url = line.substr(4);
        } else if (line.starts_with("secret-file ")) {
            envelope.secretFile = line.substr(12);
        } else if (line.starts_with("length ")) {
            length = std::atoll(line.c_str() + 7);
        }
    }
    if (envelope.kind == SpoolKind::kWebhook) {
        if (envelope.url.empty()) return "its envelope names no URL";
    } else if (!hasSender) {
        return "its envelope has no sender line";
    } else if (envelope.recipients.empty()) {
        return "its envelope names no recipient";
    }
    struct stat status {};
    // The stream now stands just behind the empty line. With 100 bytes of envelope in a file of
    // 1300, the content has 1200 bytes; a stated 1234 is reported as damage. Nothing below moves
    // the position, so callers can read the content straight on.
    long start = std::ftell(file);
    if (length >= 0 && fstat(fileno(file), &status) == 0 && status.st_size - start != length) {
        return "its content has " + std::to_string(status.st_size - start) + " bytes where its envelope says " +
               std::to_string(length) + " (the file was cut or changed)";
    }
    return "";
}

// Copies from the current position, not from the start. fread gives 0 both at the end and on an
// error, so ferror decides which it was.
bool CopyRest(std::FILE* from, std::FILE* to) {
    char block[8192];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, from)) > 0;) {
        if (std::fwrite(block, 1, got, to) != got) return false;
    }
    return !std::ferror(from);
}

// A file that is missing and one that is empty both give "", which State and Reason take as
// nothing recorded.
std::string ReadWhole(const std::string& path) {
    UniqueFile file = OpenFile(path, "rb");
    std::string text;
    if (!file) return text;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) text.append(block, got);
    return text;
}

// The text is written under a .part name and renamed, so a reader that comes during the writing
// finds the former file. Unlike Store, this does not sync and reports nothing to the caller.
void WriteWhole(const std::string& path, const std::string& text) {
    std::string part = path + ".part";
    if (UniqueFile file = OpenFile(part, "wb")) {
        std::fwrite(text.data(), 1, text.size(), file.get());
    }
    std::rename(part.c_str(), path.c_str());
}

}  // namespace

// The length is unknown until `writeContent` has run, so the envelope goes out with 0 and is
// corrected afterwards. Syncing comes before the rename into new, so an entry appears there with
// its content complete. On failure `error` says why and the temporary file is removed.
bool Spool::Store(const SpoolEnvelope& envelope, const std::function<bool(std::FILE*)>& writeContent,
                  platform::FileInUse* lock, std::string& id, std::string& error) const {
    error = Prepare();
    if (!error.empty()) return false;
    id = NewId();
    std::string temporary = In("tmp", id);
    int lockFd = -1;
    std::FILE* file = platform::CreateExclusive(temporary, lock != nullptr ? &lockFd : nullptr, error);
    if (file == nullptr) return false;
    // Taken over while the file is still under tmp, so the entry is already held when it shows up
    // in new and a queue run cannot get at it first.
    if (lock != nullptr) lock->Adopt(lockFd);
    long lengthAt = 0;
    bool written = WriteEnvelope(file, envelope, 0, lengthAt);
    long start = std::ftell(file);
    // The order of the tests counts: the end is measured after the content is written and before
    // WriteLength moves the position. With `start` at 120 and the end at 1620, the length is 1500.
    written = written && writeContent(file) && WriteLength(file, lengthAt, std::ftell(file) - start);
    // Called even when writing failed, since it also closes the file. Its error takes precedence
    // over the general text below.
    error = platform::SyncAndClose(file);
    if (!written && error.empty()) error = "the message could not be composed";
    if (error.empty()) error = platform::RenameDurably(temporary, In("new", id));
    if (error.empty()) return true;
    std::remove(temporary.c_str());
    if (lock != nullptr) lock->Release();
    return false;
}

bool Spool::Lock(const std::string& id, platform::FileInUse& lock) const { return lock.Take(In("new", id)); }

// Looks for the name alone; the entry may be locked or damaged all the same.
bool Spool::IsWaiting(const std::string& id) const { return access(In("new", id).c_str(), F_OK) == 0; }

// The file returned stands at the first byte of the content. Null means either that it could not
// be opened or that its envelope was refused.
UniqueFile Spool::OpenIn(const char* part, const std::string& id, SpoolEnvelope& envelope,
                         std::string* damage) const {
    UniqueFile file = OpenFile(In(part, id), "rb");
    if (!file) return file;
    std::string wrong = ReadEnvelope(file.get(), envelope);
    if (wrong.empty()) return file;
    // An unknown kind leaves `damage` untouched, so the caller can tell an entry to leave alone
    // from a broken one.
    if (damage != nullptr && wrong != kUnknownKind) *damage = wrong;
    return nullptr;
}

SpoolEnvelope Spool::FailedEnvelope(const std::string& id) const {
    SpoolEnvelope envelope;
    // The file is closed at once and its absence ignored: for a damaged entry the envelope keeps
    // the lines read before the fault, and for a missing one it stays empty.
    OpenIn("failed", id, envelope, nullptr);
    return envelope;
}

void Spool::Remove(const std::string& id) const {
    // State goes first: an interruption between the two leaves a message without its attempt
    // count, not a state file without a message.
    std::remove(In("state", id).c_str());
    std::remove(In("new", id).c_str());
}

bool Spool::MoveToFailed(const std::string& id, const std::string& reason) const {
    // Written before the move, so that whoever sees the entry under failed can already read why.
    WriteWhole(In("failed", id) + ".reason", reason + "\n");
    bool moved = std::rename(In("new", id).c_str(), In("failed", id).c_str()) == 0;
    std::remove(In("state", id).c_str());
    return moved;
}

void Spool::WriteState(const std::string& id, const SpoolState& state) const {
    // The time of the attempt is not written; State takes it from the file's modification time,
    // which this rewriting renews.
    WriteWhole(In("state", id), "attempts " + std::to_string(state.attempts) + "\nerror " + state.lastError + "\n");
}

SpoolState Spool::State(const std::string& id) const {
    SpoolState state;
    std::string path = In("state", id);
    std::string text = ReadWhole(path);
    if (text.empty()) return state;
    state.lastAttempt = platform::ModificationTime(path);
    std::size_t at = text.find("attempts ");
    if (at != std::string::npos) state.attempts = std::atoi(text.c_str() + at + 9);
    // The leading '\n' ties the match to the start of a line, and 7 is the length of "\nerror ".
    // In "attempts 3\nerror timed out\n" the match is at 10 and the line ends at 26, leaving the 9
    // characters of "timed out". An error of several lines comes back as its first.
    at = text.find("\nerror ");
    if (at != std::string::npos) {
        std::size_t end = text.find('\n', at + 7);
        state.lastError = text.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    }
    return state;
}

// Recipient lines differ in length, so the entry is written anew under tmp and then takes the old
// one's place under the same id. Until that rename the old entry stays as it was.
std::string Spool::ReplaceRecipients(const std::string& id, const std::vector<std::string>& recipients) const {
    SpoolEnvelope envelope;
    UniqueFile old = Open(id, envelope);
    if (!old) return "cannot read the message";
    envelope.recipients = recipients;
    std::string error;
    std::string temporary = In("tmp", id) + ".part";
    std::FILE* file = platform::CreateExclusive(temporary, nullptr, error);
    if (file == nullptr) return error;
    struct stat status {};
    // Open left the position at the content, so size less position is its length. It is known
    // beforehand here, and WriteLength is not needed.
    long long length = fstat(fileno(old.get()), &status) == 0 ? status.st_size - std::ftell(old.get()) : 0;
    long lengthAt = 0;
    bool written = WriteEnvelope(file, envelope, length, lengthAt) && CopyRest(old.get(), file);
    error = platform::SyncAndClose(file);
    if (!written && error.empty()) error = "cannot copy the message";
    if (error.empty()) error = platform::RenameDurably(temporary, In("new", id));
    if (!error.empty()) std::remove(temporary.c_str());
    return error;
}

std::string Spool::Reason(const std::string& id) const {
    std::string text = ReadWhole(In("failed", id) + ".reason");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool Spool::Requeue(const std::string& id) const {
    // The reason is removed after the move has succeeded, so a failed move keeps it. MoveToFailed
    // has dropped the state, so the attempts count from zero again.
    if (std::rename(In("failed", id).c_str(), In("new", id).c_str()) != 0) return false;
    std::remove((In("failed", id) + ".reason").c_str());
    return true;
}

bool Spool::RemoveFailed(const std::string& id) const {
    // The message goes first here as well; if it cannot be removed, its reason stays readable.
    if (std::remove(In("failed", id).c_str()) != 0) return false;
    std::remove((In("failed", id) + ".reason").c_str());
    return true;
}

std::vector<std::string> Spool::Ids(const char* part) const {
    std::vector<std::string> ids;
    DIR* directory = opendir((directory_ + "/" + part).c_str());
    if (directory == nullptr) return ids;
    while (const dirent* entry = readdir(directory)) {
        // Only the spool's own names: not a message's .reason or .part, nor anything planted there.
        if (IsId(entry->d_name)) ids.push_back(entry->d_name);
    }
    closedir(directory);
    // Directory order is arbitrary; sorting the ids as text puts the oldest first while their
    // seconds have equally many digits.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> Spool::Waiting() const { return Ids("new"); }
std::vector<std::string> Spool::Failed() const { return Ids("failed"); }

// `before` is what spares a Store still writing under tmp, so it must lie further back than a
// store can take. A file changed exactly at `before` stays.
int Spool::CleanTemporary(std::time_t before) const {
    int removed = 0;
    DIR* directory = opendir((directory_ + "/tmp").c_str());
    if (directory == nullptr) return 0;
    while (const dirent* entry = readdir(directory)) {
        std::string path = directory_ + "/tmp/" + entry->d_name;
        if (entry->d_name[0] == '.') continue;
        std::time_t changed = platform::ModificationTime(path);
        // A time of 0 is not taken as great age; such a file is left in place.
        if (changed != 0 && changed < before && std::remove(path.c_str()) == 0) ++removed;
    }
    closedir(directory);
    return removed;
}

// atoll stops at the '.', so "1700000000.000000007P42" gives 1700000000.
std::time_t Spool::CreatedAt(const std::string& id) { return static_cast<std::time_t>(std::atoll(id.c_str())); }

bool Spool::IsId(std::string_view text) {
    // Digits, '.', nine digits, 'P', digits: as NewId writes them, and nothing else.
    const auto digits = [&text](std::size_t least, std::size_t most) {
        std::size_t count = 0;
        while (count < text.size() && count < most && text[count] >= '0' && text[count] <= '9') ++count;
        // Each helper cuts what it matched off the front of `text`, so the calls below must stand
        // in the order of the id's parts.
        text.remove_prefix(count);
        return count >= least;
    };
    const auto mark = [&text](char expected) {
        if (text.empty() || text.front() != expected) return false;
        text.remove_prefix(1);
        return true;
    };
    // "1700000000.5P42" fails for want of nine digits; with ten, the one left over fails the 'P'.
    // The final test refuses a suffix such as ".reason".
    return digits(1, kMaxSecondsDigits) && mark('.') && digits(9, 9) && mark('P') && digits(1, kMaxPidDigits) &&
           text.empty();
}

// Runs at the start of each Store, so a directory removed meanwhile is made again. Stops at the
// first that cannot be made and returns its error.
std::string Spool::Prepare() const {
    for (const char* part : kParts) {
        std::string error = platform::MakeDirectories(directory_ + "/" + part);
        if (!error.empty()) return error;
    }
    return "";
}
