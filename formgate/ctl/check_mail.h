// The test mail of formgatectl check --send-to: composed and sent exactly as a form's mail is
// (the header a form's mail gets: Date, Message-ID, MailFrom and its Reply-To; the DKIM signature
// when signing is set; through Sendmail when that is set), so the provider judges the same mail.
// It never goes into the spool, so the answer is the delivery's own.
#pragma once

#include <string>

struct MailJob;
struct Settings;

// True when the mail was taken; the reasons of a failure are in the job's log.
bool SendCheckMail(MailJob& job, const Settings& settings, const std::string& recipient);
