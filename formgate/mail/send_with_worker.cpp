#include "formgate/mail/send_with_worker.h"

#include <cstdio>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp_session.h"
#include "formgate/mail/worker_exit.h"
#include "platform/stop_signal.h"
#include "platform/worker_thread.h"

namespace {

// Runs the worker to its end or its deadline; only then may the job's files go.
int RunWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
              const MailTiming& timing) {
    platform::StopSignal stop;
    platform::WorkerThread worker;
    auto deadline = std::chrono::steady_clock::now() + timing.workerWaitStep * (limitSeconds * kWorkerWaitsPerSecond + 1);
    if (!worker.Start([&] { return DeliverMessage(job, attachments, stop, timing); })) {
        WriteLog(job, kLogFailure, "Could not start the mail worker thread.\n");
        return kWorkerFailed;
    }
    if (worker.WaitUntil(deadline)) return worker.ExitCode();
    stop.Request();
    worker.Join();
    return kWorkerStopped;
}

}  // namespace

int SendWithWorker(MailJob& job, std::span<const AttachmentEntry> attachments, int limitSeconds,
                   const MailTiming& timing) {
    bool listMadeHere = job.recipientListFile.empty();
    int result = RunWorker(job, attachments, limitSeconds, timing);
    std::remove(job.headerFile.c_str());
    std::remove(job.bodyFile.c_str());
    if (listMadeHere && !job.recipientListFile.empty()) std::remove(job.recipientListFile.c_str());
    return result;
}
