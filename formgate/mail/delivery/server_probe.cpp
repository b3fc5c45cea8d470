/*
 * Tries the opening of a mail conversation on a worker thread, says QUIT and returns the worker's
 * code.
 */
#include "formgate/mail/delivery/server_probe.h"

#include "formgate/mail/delivery/send_with_worker.h"
#include "formgate/mail/smtp/server_connection.h"
#include "formgate/mail/smtp/smtp_command.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/smtp/smtp_session.h"
#include "formgate/mail/message/worker_exit.h"

int ProbeServer(const MailJob& job, int limitSeconds, const MailTiming& timing) {
    return RunMailWorker(job, limitSeconds, timing, [&](platform::StopSignal& stop) {
        try {
            ServerConnection server(stop, timing.replyIdleStep);
            ConnectToServer(job, server, timing.connectPollStep);
            SendCommand(server.Current(), "QUIT\r\n");
            // The value returned for QUIT's reply is not looked at; by then the opening has
            // already succeeded.
            ReadReply(job, server.Current());
            server.Shutdown();
            return kWorkerSent;
        } catch (const WorkerExit& exit) {
            return exit.code;
        }
    });
}
