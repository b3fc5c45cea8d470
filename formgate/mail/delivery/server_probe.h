// A trial of the mail path without a message, for formgatectl check: the conversation's own
// opening (connect, greeting, HELO or EHLO, TLS, login) on a worker thread under the send's
// limits, then QUIT. The steps reached show in the job's status lines, a failure in its log.
#pragma once

#include "formgate/mail/smtp/mail_timing.h"

struct MailJob;

// 1 when the server took the opening and QUIT was sent, else the worker's failure code.
int ProbeServer(const MailJob& job, int limitSeconds, const MailTiming& timing = {});
