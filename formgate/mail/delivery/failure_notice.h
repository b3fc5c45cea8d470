// The notice to QueueAlertRecipient that a spooled mail has moved to failed/: its id, its
// recipients, the reason and the command that retries it, never the form's content. It is itself
// spooled (and so delivered and retried like any mail), marked as a notice so that its own
// failure is told to nobody; the move to failed/ happens once, so one failure gives one notice.
#pragma once

#include <string>

struct MailJob;
struct Settings;
struct SpoolEnvelope;
class Spool;

// Spools the notice when QueueAlertRecipient is set and the failed mail is no notice itself.
void SpoolFailureNotice(const MailJob& job, const Settings& settings, const Spool& spool, const std::string& id,
                        const SpoolEnvelope& failed, const std::string& reason);
