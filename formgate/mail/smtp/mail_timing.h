// The waits of the mail delivery. Each limit is a count of steps of a given length; the product
// always uses the default step lengths, and tests shorten the steps to make the limits short.
#pragma once

#include <chrono>

// The time limits the send step (and a spooled mail's attempt) gives the worker (about 150 s of waiting).
inline constexpr int kSendLimitSeconds = 60;
inline constexpr int kSendConnectLimitSeconds = 30;
// SendWithWorker waits at most limit x kWorkerWaitsPerSecond + 1 steps for the worker.
inline constexpr int kWorkerWaitsPerSecond = 50;
// A connect is polled at most connect time limit x kConnectPollsPerSecond + 1 times.
inline constexpr int kConnectPollsPerSecond = 40;
// After the server has closed, a reply line is given up after this many idle steps.
inline constexpr int kReplyIdleSteps = 1500;
// The PGP program gets this many poll steps to end.
inline constexpr int kPgpPollSteps = 30;

struct MailTiming {
    std::chrono::milliseconds workerWaitStep{50};
    std::chrono::milliseconds connectPollStep{25};
    std::chrono::milliseconds replyIdleStep{20};
    std::chrono::milliseconds pgpPollStep{500};
};
