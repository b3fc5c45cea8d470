// Where the send step left a form's mail, for whoever keeps a record of it (the submission store).
#pragma once

enum class SendResult {
    kNotSent,   // nothing is safe: the request fails (seen only inside the send step)
    kDisabled,  // DISABLE_MAIL: no mail was meant to leave
    kSent,      // taken by the mail server or the Sendmail program
    kSpooled,   // safe in the spool, delivered later by the queue
    kRefused,   // spooled, then refused for good by the mail server: in the spool's failed/
};
