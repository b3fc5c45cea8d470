#include "formgate/flow/size_limit.h"

#include <string>

#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

void EnforceSizeLimit(const CgiRequest& request, const MailJob& job, const Settings& settings) {
    // LeadingInt stops at INT_MAX, so a length beyond any int still counts as too large.
    if (settings.maxRequestBytes <= 0 ||
        platform::LeadingInt(request.GetEnvValue("CONTENT_LENGTH")) <= settings.maxRequestBytes) {
        return;
    }
    Refuse(request, job,
           {.status = kStatusContentTooLarge,
            .error = "too_large",
            .message = "The form data is too large: this form accepts at most " +
                       std::to_string(settings.maxRequestBytes) + " bytes.",
            .statusOnPage = true});
}
