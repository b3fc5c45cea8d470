/*
 * Keeps sliding-window counts in a fixed-size binary file and decides one submission per call.
 * AdmitSubmission takes the lock, has OpenTable check or start the file, and reads the one bucket
 * that BucketOf picks from salt and group. SlotFor and Decide then change that bucket in memory,
 * and it is written back before the decision is returned. The lock spans all of this, so the read,
 * the change and the write act as one step.
 */
#include "formgate/flow/rate_limit_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formgate/base/text.h"
#include "platform/ascii.h"
#include "platform/file_lock.h"

namespace {

// Marks the layout of the file. A changed layout of the same size needs another value here, or old
// files would be read as if they had the new one.
constexpr std::array<char, 8> kMagic = {'F', 'G', 'R', 'A', 'T', 'E', '0', '1'};
constexpr std::size_t kWays = 4;
// 4096 slots / 4 ways = 1024 buckets.
constexpr std::uint64_t kBuckets = kRateStateSlots / kWays;

// Written to the file byte for byte, so the order and width of the fields are the file format: 16
// + 4 + 4 + 64 * 4 = 280 bytes.
struct Slot {
    ClientGroup group;
    std::uint32_t count;  // times in use; 0: a free slot
    std::uint32_t reserved;
    std::array<std::uint32_t, kMaxRateCount> times;  // the latest accepted submissions, unordered
};
// Padding or a resized field would shift the slots behind it and break the file size worked out in
// the header.
static_assert(sizeof(Slot) == kRateStateSlotBytes);

struct Header {
    std::array<char, 8> magic;
    std::uint64_t salt;
    std::array<char, kRateStateHeaderBytes - 16> reserved;
};
static_assert(sizeof(Header) == kRateStateHeaderBytes);

using Bucket = std::array<Slot, kWays>;

std::uint64_t BucketOf(std::uint64_t salt, const ClientGroup& group) {
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ salt;  // FNV-1a
    for (std::uint8_t byte : group) hash = (hash ^ byte) * 0x100000001b3ULL;
    // The remainder by 1024 keeps just the low ten bits, so higher bits are folded in first to
    // take part in the choice.
    return (hash ^ (hash >> 29)) % kBuckets;
}

// Drops the times that have left the window; a time ahead of `now` (the clock was set back)
// counts as now.
void Prune(Slot& slot, std::uint32_t now, std::uint32_t seconds) {
    // Compacts in place: `kept` never passes `i`, so no unread time is overwritten. The count
    // comes from the file and is capped so that a damaged one cannot lead past the array.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(slot.count, kMaxRateCount); ++i) {
        // Capping at `now` also keeps the unsigned subtraction below from wrapping. With a window
        // of 60, a time 59 seconds old stays and one 60 seconds old goes.
        const std::uint32_t time = std::min(slot.times[i], now);
        if (now - time < seconds) slot.times[kept++] = time;
    }
    slot.count = kept;
}

// A free slot yields 0, so SlotFor takes it before one in use.
std::uint32_t Latest(const Slot& slot) {
    const std::uint32_t used = std::min<std::uint32_t>(slot.count, kMaxRateCount);
    return used == 0 ? 0 : *std::max_element(slot.times.begin(), slot.times.begin() + used);
}

Slot& SlotFor(Bucket& bucket, const ClientGroup& group) {
    for (Slot& slot : bucket) {
        if (slot.count != 0 && slot.group == group) return slot;
    }
    // In a full bucket this drops the count of the group whose latest submission is oldest; that
    // group starts from nothing when it returns.
    Slot& quietest = *std::min_element(bucket.begin(), bucket.end(),
                                       [](const Slot& a, const Slot& b) { return Latest(a) < Latest(b); });
    quietest = Slot{};
    quietest.group = group;
    return quietest;
}

RateDecision Decide(Slot& slot, const RateLimit& limit, std::uint32_t now) {
    Prune(slot, now, static_cast<std::uint32_t>(limit.seconds));
    const auto count = static_cast<int>(slot.count);
    // A refused submission is not recorded, so trying again does not lengthen the wait. The count
    // stays below limit.count, at most 64, when a time is added, so the index fits.
    if (count < limit.count) {
        slot.times[slot.count++] = now;
        return {true, 0};
    }
    // With 3/60, times 100, 110 and 130 and now 140, the time at index 3 - 3 = 0 must leave: 100 +
    // 60 - 140 = 20 seconds. If the limit was lowered and 5 times are stored, index 5 - 3 = 2 is
    // taken, since three must leave before one fits.
    std::sort(slot.times.begin(), slot.times.begin() + count);
    // The submission may come when enough of the counted ones have left the window.
    const std::uint32_t leaving = slot.times[count - limit.count];
    return {false, static_cast<int>(std::max<std::uint32_t>(1, leaving + limit.seconds - now))};
}

// Reads errno, so call it before another system call can change it.
std::string Failure(const std::string& what, const std::string& path) {
    return "could not " + what + " '" + path + "': " + std::strerror(errno);
}

bool FullRead(int fd, void* data, std::size_t size, off_t offset) {
    return pread(fd, data, size, offset) == static_cast<ssize_t>(size);
}

bool FullWrite(int fd, const void* data, std::size_t size, off_t offset) {
    return pwrite(fd, data, size, offset) == static_cast<ssize_t>(size);
}

// The file's salt; a file of another size or without the magic is started afresh with a new one.
std::optional<std::uint64_t> OpenTable(int fd, const std::string& path, std::string& error) {
    struct stat status {};
    Header header{};
    if (fstat(fd, &status) != 0) {
        error = Failure("inspect", path);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(status.st_size) == kRateStateFileSize && FullRead(fd, &header, sizeof header, 0) &&
        header.magic == kMagic) {
        return header.salt;
    }
    // The failed check may have filled the header from the file, so it is cleared again.
    header = Header{};
    header.magic = kMagic;
    if (getrandom(&header.salt, sizeof header.salt, 0) != sizeof header.salt) {
        header.salt = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(time(nullptr));
    }
    // Cutting to 0 before extending makes all slots read as zeros, that is free; setting the full
    // size alone would keep old bytes. The header goes last, so a start that breaks off earlier
    // leaves no magic and is repeated by the next run.
    if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(kRateStateFileSize)) != 0 ||
        !FullWrite(fd, &header, sizeof header, 0)) {
        error = Failure("start", path);
        return std::nullopt;
    }
    return header.salt;
}

}  // namespace

std::string RateStateFileNameOf(std::string_view formName) {
    std::string name = "formgate-ratelimit-";
    for (const char c : platform::AsciiLower(formName)) {
        // Escaping the slash keeps the name within the state directory, and escaping '%' itself
        // (%25) keeps different names apart: "Contact Us" gives "contact%20us".
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            name += escaped;
        }
    }
    return name + ".state";
}

std::optional<RateLimit> ParseRateLimit(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // The whole part must be digits after trimming: "5 / 60" passes, while "5/60s", "5/60/2" and a
    // number too large for int do not. A minus sign parses, but the range check below rejects it.
    const auto number = [](std::string_view part, int& value) {
        part = Trim(part, kWhiteSpace);
        const auto [end, fault] = std::from_chars(part.data(), part.data() + part.size(), value);
        return fault == std::errc() && end == part.data() + part.size() && !part.empty();
    };
    RateLimit limit{};
    if (!number(text.substr(0, slash), limit.count) || !number(text.substr(slash + 1), limit.seconds)) {
        return std::nullopt;
    }
    if (limit.count < 1 || limit.count > kMaxRateCount || limit.seconds < 1) return std::nullopt;
    return limit;
}

std::optional<RateDecision> AdmitSubmission(const std::string& path, const ClientGroup& group, const RateLimit& limit,
                                            std::int64_t now, std::string& error) {
    // Taken before the file is opened, so two first runs cannot both start the table.
    platform::FileLock lock(path);
    if (!lock.Held()) {
        error = lock.Error();
        return std::nullopt;
    }
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = Failure("open", path);
        return std::nullopt;
    }
    std::optional<RateDecision> decision;
    if (const std::optional<std::uint64_t> salt = OpenTable(fd, path, error)) {
        // A bucket is 4 * 280 = 1120 bytes, so bucket 3 begins at 64 + 3 * 1120 = 3424.
        const auto offset = static_cast<off_t>(kRateStateHeaderBytes + BucketOf(*salt, group) * sizeof(Bucket));
        Bucket bucket{};
        if (!FullRead(fd, &bucket, sizeof bucket, offset)) {
            error = Failure("read", path);
        } else {
            RateDecision made = Decide(SlotFor(bucket, group), limit, static_cast<std::uint32_t>(now));
            // The decision is handed out once the bucket is stored; a failed write gives nullopt,
            // so no submission is accepted without being counted.
            if (FullWrite(fd, &bucket, sizeof bucket, offset)) {
                decision = made;
            } else {
                error = Failure("write", path);
            }
        }
    }
    close(fd);
    return decision;
}
