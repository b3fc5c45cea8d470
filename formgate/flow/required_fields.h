// The required-field step: gives EMAIL its last default ("QuillpostLite") and ends the request,
// with a redirection to REDIR_MISSING or the failure page, when REQUIRED fields are empty.
#pragma once

class CgiRequest;
struct MailJob;

// 1 when the request may go on; otherwise the process ends here.
int EnforceRequiredFields(CgiRequest& request, const MailJob& job);
