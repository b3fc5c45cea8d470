// The one way a step ends a request early: it throws RequestEnd, which unwinds to RunRequest.
// An end with a failure message makes RunRequest write the failure page with it (and its log
// entry, its status chosen by the failure's kind); an end without one means the step has written
// its answer already. Either way the process then ends with kExitStatus, as every formgate run
// does, success included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr int kExitStatus = 1;

// What kind of failure ended the request: the driver chooses the answer's status by it, not by its text.
enum class FailureKind : unsigned char { kMailNotSent, kTooMuchData };

struct RequestEnd {
    std::optional<std::string> failureMessage;  // HTML of the system's own, written unchanged
    FailureKind failureKind = FailureKind::kMailNotSent;
};

// The answer is written: end the request.
[[noreturn]] inline void EndRequest() { throw RequestEnd{}; }

// End the request with the failure page showing `message`.
[[noreturn]] inline void FailRequest(std::string_view message, FailureKind kind = FailureKind::kMailNotSent) {
    throw RequestEnd{std::string(message), kind};
}
