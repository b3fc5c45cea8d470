/*
 * Takes in a multipart body and turns any refusal of it into the end of the request.
 * ReadUploadedForm runs first and reads under the widest limits, because the form that decides the
 * real ones is itself a field of the body. EnforceFormUploadLimits then judges the stored uploads
 * again under the settings it is given. Both pass their refusals to RefuseBody, which never
 * returns.
 */
#include "formgate/flow/upload_intake.h"

#include <algorithm>

#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/flow/http_status.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/multipart_form.h"
#include "formgate/request/multipart_parser.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "formgate/request/settings_reader.h"
#include "platform/ascii.h"

namespace {

[[noreturn]] void RefuseBody(const CgiRequest& request, const MailJob& job, const IntakeRefusal& refusal) {
    // A fault of this side (no temporary file) ends as the send step's own faults do.
    if (refusal.status == 0) FailRequest(refusal.message);
    // Only two statuses go out from here: 413 stays 413, and any other nonzero status is answered
    // as 400 "malformed".
    const bool tooLarge = refusal.status == kStatusContentTooLarge.code;
    Refuse(request, job,
           {.status = tooLarge ? kStatusContentTooLarge : kStatusBadRequest,
            .error = tooLarge ? "too_large" : "malformed",
            .message = refusal.message,
            .statusOnPage = true});
}

UploadLimits LimitsOf(const Settings& settings, const MailJob& job) {
    // Only the temporary directory comes from the job. The limits follow the settings passed in,
    // so one function serves the widest, the shown and the final limits.
    return {.maxFileBytes = settings.maxUploadBytes,
            .maxFiles = settings.maxUploads,
            .allowedExtensions = settings.uploadTypes,
            .tempDirectory = job.tempDirectory};
}

}  // namespace

void ReadUploadedForm(CgiRequest& request, const MailJob& job, const Settings& settings, std::FILE* input) {
    if (!request.HasMultipartBody()) return;
    // A negative length is raised to 0, and 0 returns at once with nothing read from the input.
    const long long contentLength = std::max(0, platform::LeadingInt(request.GetEnvValue("CONTENT_LENGTH")));
    if (contentLength == 0) return;
    std::optional<std::string> boundary = FormDataBoundary(request.GetEnvValue("CONTENT_TYPE"));
    if (!boundary) {
        RefuseBody(request, job, {400, "The form data could not be read: its content type names no usable boundary."});
    }
    // Until FORM is read, the body may hold what any form takes; a refusal names the limits of
    // the form named so far.
    const ShownLimits shown = [&] {
        // Looked up when the lambda is called, so a form field read before the refused file
        // counts. Without a matching form the general settings are shown.
        const FormSection* form = FindFormSection(settings.forms, request.GetFormValue(kFormField));
        return LimitsOf(form != nullptr ? SettingsOfForm(settings, *form) : settings, job);
    };
    if (std::optional<IntakeRefusal> refusal = ReadMultipartForm(request, input, contentLength, *boundary,
                                                                 LimitsOf(WidestUploadSettings(settings), job), shown)) {
        RefuseBody(request, job, *refusal);
    }
}

void EnforceFormUploadLimits(CgiRequest& request, const MailJob& job, const Settings& settings) {
    if (std::optional<IntakeRefusal> refusal = JudgeUploads(request, LimitsOf(settings, job))) {
        RefuseBody(request, job, *refusal);
    }
}
