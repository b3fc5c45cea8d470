// The one way a step ends a request early: it throws RequestEnd, which unwinds to RunRequest.
// An end with a failure message makes RunRequest write the failure page with it (and its log
// entry); an end without one means the step has written its answer already. Either way the
// process then ends with kExitStatus, as every formgate run does, success included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr int kExitStatus = 1;

// What a failure message answers: a fault of the send step (the mail could not be sent, or it
// would pass MaxMailBytes), or something the request had to wait for and did not get in time (a
// lock another process held), which a JSON answer gives as 503.
enum class FailureKind { kSend, kUnavailable };

struct RequestEnd {
    std::optional<std::string> failureMessage;  // HTML of the system's own, written unchanged
    FailureKind kind = FailureKind::kSend;
};

inline constexpr const char* kUnavailableMessage =
    "This form cannot take submissions right now. Please try again later.";

// The answer is written: end the request.
[[noreturn]] inline void EndRequest() { throw RequestEnd{}; }

// End the request with the failure page showing `message`.
[[noreturn]] inline void FailRequest(std::string_view message) { throw RequestEnd{std::string(message)}; }

// End the request with the failure page showing kUnavailableMessage (503 in JSON).
[[noreturn]] inline void FailRequestUnavailable() { throw RequestEnd{kUnavailableMessage, FailureKind::kUnavailable}; }
