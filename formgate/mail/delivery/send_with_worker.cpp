#include "formgate/mail/delivery/send_with_worker.h"

#include <cstdio>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/message/worker_exit.h"
#include "platform/stop_signal.h"
#include "platform/temp_file.h"
#include "platform/worker_thread.h"

int RunMailWorker(const MailJob& job, int limitSeconds, const MailTiming& timing,
                  const std::function<int(platform::StopSignal&)>& body) {
    platform::StopSignal stop;
    platform::WorkerThread worker;
    auto wait = timing.workerWaitStep * (limitSeconds * kWorkerWaitsPerSecond + 1);
    auto deadline = std::chrono::steady_clock::now() + wait;
    if (!worker.Start([&] { return body(stop); })) {
        WriteLog(job, kLogFailure, "Could not start the mail worker thread.\n");
        return kWorkerFailed;
    }
    if (worker.WaitUntil(deadline)) return worker.ExitCode();
    stop.Request();
    worker.Join();
    WriteLog(job, kLogFailure, "The mail server did not finish within %lld seconds; the send was stopped.\n",
             static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    return kWorkerStopped;
}

int SendWithWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
                   const MailTiming& timing) {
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
