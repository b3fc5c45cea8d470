// formgatectl check: what a submission will need beyond the files formgate writes, judged for the
// web server's user: the DKIM key (readable, parsable, strong enough, not readable by others),
// the CAPTCHA secret, the webhooks' secret, the SMTP password file, the spool and the Sendmail
// program (an absolute path to an executable file that the web server's user can run but not
// change). One line each; a need that would make every form (or every form's webhook) fail fails
// the check.
#pragma once

#include "formgate/ctl/account_access.h"

struct Settings;

// Prints the section "Needs, for user NAME:"; false when a submission would fail.
bool ReportNeeds(const Settings& settings, const Account& webUser);

// Empty when the Sendmail program is fit to run for the web server's user, else why not.
std::string SendmailProblem(const std::string& program, const Account& webUser);
