#include "formgate/flow/size_limit.h"

#include <string>

#include "formgate/flow/refusal.h"
#include "formgate/request/body_limit.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "formgate/request/settings_reader.h"
#include "platform/ascii.h"

void EnforceSizeLimit(const CgiRequest& request, const MailJob& job, const Settings& settings) {
    // Before the body is read its FORM is unknown: the body may be as large as any form takes.
    const long long limit = RequestByteLimit(WidestUploadSettings(settings), request.HasMultipartBody());
    // LeadingInt stops at INT_MAX, so a length beyond any int still counts as too large.
    if (limit <= 0 || platform::LeadingInt(request.GetEnvValue("CONTENT_LENGTH")) <= limit) return;
    Refuse(request, job,
           {.status = kStatusContentTooLarge,
            .error = "too_large",
            .message = "The form data is too large: this form accepts at most " + std::to_string(limit) + " bytes.",
            .statusOnPage = true});
}
