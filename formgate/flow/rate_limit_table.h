// The rate limit's state: one file of a fixed size (kRateStateFileSize, whatever the number of
// clients) holding a table of client groups with the times of their latest accepted submissions.
// A group's place is found by a hash salted per file, among 4 slots; a new group takes the slot
// of the group that has been quiet longest. Each decision reads and writes its slots under the
// file's exclusive lock, so simultaneous runs never lose a count. Decisions are exact for up to
// kMaxRateCount submissions per window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formgate/flow/client_group.h"

inline constexpr int kMaxRateCount = 64;

struct RateLimit {
    int count;    // 1 to kMaxRateCount
    int seconds;  // at least 1
};

// "N/SECONDS" (blanks around the parts allowed), or nullopt when it is not one.
std::optional<RateLimit> ParseRateLimit(std::string_view text);

inline constexpr const char* kRateStateFileName = "formgate-ratelimit.state";

// The state file of a form with a RateLimit of its own: "formgate-ratelimit-NAME.state", NAME
// lower-cased, every byte but a letter, a digit, '-' and '_' written as %XX.
std::string RateStateFileNameOf(std::string_view formName);
inline constexpr std::uint64_t kRateStateHeaderBytes = 64;
inline constexpr std::uint64_t kRateStateSlotBytes = 16 + 8 + 4 * kMaxRateCount;
inline constexpr std::uint64_t kRateStateSlots = 4096;
inline constexpr std::uint64_t kRateStateFileSize = kRateStateHeaderBytes + kRateStateSlots * kRateStateSlotBytes;

struct RateDecision {
    bool accepted;
    int retryAfterSeconds;  // when refused: when the oldest counted submission leaves the window
};

// Counts one submission of `group` at `now` (seconds since the epoch) against `limit` in the
// state file at `path`, creating it (mode 0600) or starting it afresh when it is not one.
// nullopt, with `error` saying why, when the file cannot be used.
std::optional<RateDecision> AdmitSubmission(const std::string& path, const ClientGroup& group, const RateLimit& limit,
                                            std::int64_t now, std::string& error);
