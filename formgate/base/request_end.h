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

// What kind of failure ended the request: the driver chooses the answer's status by it, not by its
// text. kUnavailable: something the request had to wait for was not had in time (a lock another
// process held), 503 in JSON.
enum class FailureKind : unsigned char { kMailNotSent, kTooMuchData, kUnavailable };

struct RequestEnd {
    std::optional<std::string> failureMessage;  // HTML of the system's own, written unchanged
    FailureKind failureKind = FailureKind::kMailNotSent;
};

inline constexpr const char* kUnavailableMessage =
    "This form cannot take submissions right now. Please try again later.";

// The answer is written: end the request.
[[noreturn]] inline void EndRequest() { throw RequestEnd{}; }

// End the request with the failure page showing `message`.
[[noreturn]] inline void FailRequest(std::string_view message, FailureKind kind = FailureKind::kMailNotSent) {
    throw RequestEnd{std::string(message), kind};
}
