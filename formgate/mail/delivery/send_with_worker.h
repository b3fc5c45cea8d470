// Runs the SMTP conversation of one message on a worker thread and waits for it at most
// limit x kWorkerWaitsPerSecond + 1 wait steps (about 150 s for 60), waking as soon as it ends.
// A worker still running then is stopped and joined; the result is 5. The message's header and
// body files, and a recipient list file made during the send, are deleted in every case.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <span>

#include "formgate/mail/smtp/mail_timing.h"

struct AttachmentEntry;
struct MailJob;

namespace platform {
class StopSignal;
}

// How long the worker is waited for under a limit of `limitSeconds`.
std::chrono::seconds WorkerWait(int limitSeconds, const MailTiming& timing);

// Runs `body` on a worker thread under the same limit: its exit code, 5 when it had to be
// stopped, 3 when no thread can be started.
int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing,
                  const std::function<int(platform::StopSignal&)>& body);

// The same with the caller's stop signal (one that outlives the worker, as a connection kept
// open does), and stopped early, within a tenth of a second, once `abandon` is set.
int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing, platform::StopSignal& stop,
                  const std::atomic<bool>& abandon, const std::function<int()>& body);

// The worker's exit code (1 sent, 2 to 5 failures; 3 when no thread can be started).
int SendWithWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
                   const MailTiming& timing = {});

// Deletes the job's header and body files, and its recipient list file when the send made it.
void RemoveMessageFiles(const MailJob& job, bool listMadeHere);
