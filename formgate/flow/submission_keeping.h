// The send step with the submission store (Store): the submission is committed to the store,
// pending, before its mail leaves, then marked where the mail went (sent, spooled, failed). A
// store that cannot take it refuses the request and no mail leaves; a mail that fails marks its
// record failed before the failure page. Without Store it is the send step alone.
#pragma once

#include "formgate/mail/delivery/send_result.h"

class CgiRequest;
class RunStore;
struct MailJob;
struct Settings;

// Where the mail went (send_result.h).
SendResult SendAndKeep(const CgiRequest& request, const Settings& settings, MailJob& job, RunStore& store);

// A honeypot hit, kept marked as spam when StoreSpam is on. The visitor is answered as for a
// sent form either way, so a store that fails here is only logged.
void KeepSpam(const CgiRequest& request, const Settings& settings, const MailJob& job, RunStore& store);
