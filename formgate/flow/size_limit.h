// The size limit, the first check of a request: a CONTENT_LENGTH above the limit of its body kind
// (RequestByteLimit, body_limit.h, with the upload limits of the widest form) is refused with
// Status 413 before any byte of the body is read, so an oversized body costs neither memory nor
// time. Only the environment is looked at.
#pragma once

class CgiRequest;
struct MailJob;
struct Settings;

// Returns when the request may be read; otherwise the request ends here (RequestEnd).
void EnforceSizeLimit(const CgiRequest& request, const MailJob& job, const Settings& settings);
