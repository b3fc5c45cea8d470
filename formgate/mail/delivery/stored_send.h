// The send step's way when SpoolDir or Sendmail is set: the message is rendered once, in wire
// form, from the job's files. With SpoolDir it is stored durably before any delivery is tried and
// the visitor may be told success whatever the attempt brings (the spool retries or keeps it);
// queued (Delivery=queue), it is stored unsigned, to be signed when it is delivered, and no attempt
// is made: a runner of the spool delivers it. With only Sendmail it goes straight to that program.
// The job's temporary files are gone after.
#pragma once

#include <span>

#include "formgate/mail/delivery/send_result.h"
#include "formgate/mail/smtp/mail_timing.h"

struct AttachmentEntry;
struct MailJob;
struct Settings;

// kSent, kSpooled or kRefused when the message is safe (taken by the Sendmail program, or
// spooled, with what the first attempt brought; queued, always kSpooled), else kNotSent.
SendResult SendStoredMessage(MailJob& job, const Settings& settings, std::span<const AttachmentEntry> attachments,
                             const MailTiming& timing, bool queued);
