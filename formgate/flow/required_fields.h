// The required-field step: gives EMAIL its last default ("QuillpostLite") and ends the request,
// with a redirection to REDIR_MISSING or the refusal listing the empty REQUIRED fields (a page,
// or the JSON answer with their names, which never redirects). Lists of any length are handled whole.
#pragma once

#include <string>
#include <vector>

class CgiRequest;
struct MailJob;

// The number of REQUIRED fields that are absent or empty; when above 0, `message` is replaced by
// the HTML list of them (names HTML-escaped), else left as it was. `names`, when given, gets the
// names as the form wrote them. Only reads the request.
int CheckRequiredFields(const CgiRequest& request, std::string& message, std::vector<std::string>* names = nullptr);

// 1 when the request may go on; otherwise the request ends here (RequestEnd).
int EnforceRequiredFields(CgiRequest& request, const MailJob& job);
