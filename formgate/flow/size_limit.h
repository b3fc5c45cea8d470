// The size limit, the first check of a request: a CONTENT_LENGTH above MaxRequestBytes (0: no
// limit) is refused with Status 413 before any byte of the body is read, so an oversized body
// costs neither memory nor time. Only the environment of the request is looked at.
#pragma once

class CgiRequest;
struct MailJob;
struct Settings;

// Returns when the request may be read; otherwise the request ends here (RequestEnd).
void EnforceSizeLimit(const CgiRequest& request, const MailJob& job, const Settings& settings);
