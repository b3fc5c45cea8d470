// The exit codes of the mail worker and the one way to end it early. EndWorker unwinds the worker
// to DeliverMessage, which returns the code as the thread's result: the form that ending a thread
// with a code takes here; the conversation hands the cause on in its report. Nothing of it ever
// leaves the worker thread.
#pragma once

#include <string>
#include <utility>

inline constexpr int kWorkerSent = 1;
inline constexpr int kWorkerSenderRefused = 2;
inline constexpr int kWorkerFailed = 3;
inline constexpr int kWorkerTempFileFailed = 4;
inline constexpr int kWorkerStopped = 5;

struct WorkerExit {
    int code;
    std::string cause;  // why, in a few words for whoever keeps the message; "": the reply tells
};

[[noreturn]] inline void EndWorker(int code, std::string cause = {}) { throw WorkerExit{code, std::move(cause)}; }
