// The exit codes of the mail worker and the one way to end it early. EndWorker unwinds the worker
// to DeliverMessage, which returns the code as the thread's result: the form that ending a thread
// with a code takes here. Nothing of it ever leaves the worker thread.
#pragma once

inline constexpr int kWorkerSent = 1;
inline constexpr int kWorkerSenderRefused = 2;
inline constexpr int kWorkerFailed = 3;
inline constexpr int kWorkerTempFileFailed = 4;
inline constexpr int kWorkerStopped = 5;

struct WorkerExit {
    int code;
};

[[noreturn]] inline void EndWorker(int code) { throw WorkerExit{code}; }
