// The intake step of a multipart/form-data request, after the size limit and before the form is
// completed: the body is streamed from standard input into the form map and the upload list
// within MaxUploadBytes, MaxUploads and UploadTypes. A file past a limit gets the refusal (the
// failure page, or JSON where asked) with Status 413 naming the file and the limit, a malformed
// body Status 400; either way nothing is sent and no uploaded file is left. The body is read
// within the widest limits of any form (WidestUploadSettings), a refusal naming the limits of the
// form named so far; once FORM has chosen the form (or none), EnforceFormUploadLimits holds the
// files to its own.
#pragma once

#include <cstdio>

class CgiRequest;
struct MailJob;
struct Settings;

// Returns at once for any other body; otherwise when the body is read (else RequestEnd).
void ReadUploadedForm(CgiRequest& request, const MailJob& job, const Settings& settings, std::FILE* input);

// Refuses the request (as the intake would) when an uploaded file passes the settings' limits.
void EnforceFormUploadLimits(CgiRequest& request, const MailJob& job, const Settings& settings);
