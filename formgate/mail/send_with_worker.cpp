/*
 * Runs one mail delivery on its own thread under a time limit and turns the outcome into an exit
 * code. SendWithWorker passes DeliverMessage to RunMailWorker and deletes the message's files
 * after that has returned.
 */
#include "formgate/mail/send_with_worker.h"

#include <cstdio>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp_session.h"
#include "formgate/mail/worker_exit.h"
#include "platform/stop_signal.h"
#include "platform/worker_thread.h"

int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing,
                  const std::function<int(platform::StopSignal&)>& body) {
    platform::StopSignal stop;
    platform::WorkerThread worker;
    // With the default 50 ms step a limit of 60 gives 60 x 50 + 1 = 3001 steps, about 150 s.
    auto deadline = std::chrono::steady_clock::now() + timing.workerWaitStep * (limitSeconds * kWorkerWaitsPerSecond + 1);
    if (!worker.Start([&] { return body(stop); })) {
        WriteLog(job, kLogFailure, "Could not start the mail worker thread.\n");
        return kWorkerFailed;
    }
    if (worker.WaitUntil(deadline)) return worker.ExitCode();
    stop.Request();
    // The thread uses stop and body by reference, so this frame must outlive it.
    worker.Join();
    return kWorkerStopped;
}

int SendWithWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
                   const MailTiming& timing) {
    // Read before the worker runs, because PrepareEnvelope fills in an empty recipientListFile and
    // a caller's own list must not be deleted.
    bool listMadeHere = job.recipientListFile.empty();
    // Only when the worker has ended may the job's files go.
    int result = RunMailWorker(job, limitSeconds, timing,
                               [&](platform::StopSignal& stop) { return DeliverMessage(job, attachments, stop, timing); });
    RemoveMessageFiles(job, listMadeHere);
    return result;
}

void RemoveMessageFiles(const MailJob& job, bool listMadeHere) {
    std::remove(job.headerFile.c_str());
    std::remove(job.bodyFile.c_str());
    if (listMadeHere && !job.recipientListFile.empty()) std::remove(job.recipientListFile.c_str());
}
