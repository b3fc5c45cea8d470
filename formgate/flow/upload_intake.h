// The intake step of a multipart/form-data request, between reading the settings and completing
// the form: the body is streamed from standard input into the form map and the upload list
// within MaxUploadBytes, MaxUploads, MaxRequestBytes and UploadTypes. A body past a limit gets
// the failure page with Status 413 naming the file and the limit, a malformed one Status 400;
// either way nothing is sent and no uploaded file is left.
#pragma once

#include <cstdio>

class CgiRequest;
struct MailJob;
struct Settings;

// Returns at once for any other body; otherwise when the body is read (else RequestEnd).
void ReadUploadedForm(CgiRequest& request, const MailJob& job, const Settings& settings, std::FILE* input);
