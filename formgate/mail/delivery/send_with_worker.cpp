/*
 * Runs mail work on a thread of its own and bounds how long the caller waits for it. The short
 * RunMailWorker supplies a stop signal and a flag that stays false, then hands over to the long
 * one, which waits, and signals and joins a worker that overstays. SendWithWorker puts
 * DeliverMessage through this and removes the message's files afterwards.
 */
#include "formgate/mail/delivery/send_with_worker.h"

#include <algorithm>
#include <cstdio>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/stop_signal.h"
#include "platform/temp_file.h"
#include "platform/worker_thread.h"

namespace {

// The extra step keeps the wait above zero for a limit of 0, as long as the step itself is
// positive.
auto WaitSteps(int limitSeconds, const MailTiming& timing) {
    return timing.workerWaitStep * (limitSeconds * kWorkerWaitsPerSecond + 1);
}

}  // namespace

// The cast drops fractions, so 150.5 s is reported as 150; the deadline itself uses the uncut
// value.
std::chrono::seconds WorkerWait(int limitSeconds, const MailTiming& timing) {
    return std::chrono::duration_cast<std::chrono::seconds>(WaitSteps(limitSeconds, timing));
}

int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing,
                  const std::function<int(platform::StopSignal&)>& body) {
    platform::StopSignal stop;
    static const std::atomic<bool> kNever{false};
    return RunMailWorker(job, limitSeconds, timing, stop, kNever, [&] { return body(stop); });
}

int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing, platform::StopSignal& stop,
                  const std::atomic<bool>& abandon, const std::function<int()>& body) {
    constexpr auto kAbandonCheck = std::chrono::milliseconds(100);
    platform::WorkerThread worker;
    auto wait = WaitSteps(limitSeconds, timing);
    // Taken before the thread starts, so the time spent starting it counts against the limit.
    auto deadline = std::chrono::steady_clock::now() + wait;
    if (!worker.Start(body)) {
        WriteLog(job, kLogFailure, "Could not start the mail worker thread.\n");
        return kWorkerFailed;
    }
    while (!abandon.load() && std::chrono::steady_clock::now() < deadline) {
        // Sleeps at most 100 ms at a time to look at `abandon` again; the minimum keeps the last
        // slice from passing the deadline.
        if (worker.WaitUntil(std::min(deadline, std::chrono::steady_clock::now() + kAbandonCheck))) {
            return worker.ExitCode();
        }
    }
    if (worker.WaitUntil(std::chrono::steady_clock::now())) return worker.ExitCode();  // it ended just then
    // The request must precede the join, which would otherwise wait for the body to end by its own
    // pace. The join may not be skipped: the body can hold references to the caller's objects.
    stop.Request();
    worker.Join();
    if (abandon.load()) {
        WriteLog(job, kLogFailure, "The send was abandoned: the service is stopping.\n");
    } else {
        WriteLog(job, kLogFailure, "The mail server did not finish within %lld seconds; the send was stopped.\n",
                 static_cast<long long>(WorkerWait(limitSeconds, timing).count()));
    }
    return kWorkerStopped;
}

int SendWithWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
                   const MailTiming& timing) {
    // Read before the send, because DeliverMessage gets the job itself and may fill the name in. A
    // list named beforehand is kept.
    bool listMadeHere = job.recipientListFile.empty();
    // Only when the worker has ended may the job's files go.
    int result = RunMailWorker(job, limitSeconds, timing,
                               [&](platform::StopSignal& stop) { return DeliverMessage(job, attachments, stop, timing); });
    RemoveMessageFiles(job, listMadeHere);
    return result;
}

void RemoveMessageFiles(const MailJob& job, bool listMadeHere) {
    platform::RemoveTempFile(job.headerFile);
    platform::RemoveTempFile(job.bodyFile);
    if (listMadeHere && !job.recipientListFile.empty()) platform::RemoveTempFile(job.recipientListFile);
}
