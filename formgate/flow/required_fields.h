// The required-field step: ends the request, with a redirection to REDIR_MISSING or the refusal
// listing the empty REQUIRED fields (a page, or the JSON answer with their names, which never
// redirects), else gives EMAIL its last default ("QuillpostLite"). A field counts as filled only
// with the visitor's own value: an EMAIL that only DEFAULTEMAIL filled is missing. Lists of any
// length are handled whole.
#pragma once

#include <string>
#include <vector>

class CgiRequest;
struct MailJob;

// The number of REQUIRED fields that are absent, empty or filled by a default; when above 0, `message` is replaced by
// the HTML list of them (names HTML-escaped), else left as it was. `names`, when given, gets the
// names as the form wrote them. Only reads the request.
int CheckRequiredFields(const CgiRequest& request, std::string& message, std::vector<std::string>* names = nullptr);

// 1 when the request may go on; otherwise the request ends here (RequestEnd).
int EnforceRequiredFields(CgiRequest& request, const MailJob& job);
