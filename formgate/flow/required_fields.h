// The required-field step: gives EMAIL its last default ("QuillpostLite") and ends the request,
// with a redirection to REDIR_MISSING or the failure page, when REQUIRED fields are empty.
// Lists of any length are handled whole.
#pragma once

#include <string>

class CgiRequest;

// The number of REQUIRED fields that are absent or empty; when above 0, `message` is replaced by
// the HTML list of them (names HTML-escaped), else left as it was. Only reads the request.
int CheckRequiredFields(const CgiRequest& request, std::string& message);

// 1 when the request may go on; otherwise the request ends here (RequestEnd).
int EnforceRequiredFields(CgiRequest& request);
