/*
 * Compares the names listed in REQUIRED with what the visitor filled in, and ends the request when
 * one is missing. One pass builds both the HTML list for the page and the plain names for the JSON
 * answer.
 */
#include "formgate/flow/required_fields.h"

#include <string>

#include "formgate/base/html_escape.h"
#include "formgate/base/request_end.h"
#include "formgate/base/text.h"
#include "formgate/flow/json_answer.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "platform/ascii.h"

int CheckRequiredFields(const CgiRequest& request, std::string& message, std::vector<std::string>* names) {
    if (!request.HasFormValue("REQUIRED")) {
        return 0;
    }
    const std::string required = request.GetFormValue("REQUIRED");
    int missing = 0;
    for (std::string_view name : SplitItems(required, kListSeparators)) {
        // A name listed twice in REQUIRED and left empty is counted and shown twice.
        if (request.HasVisitorValue(name)) {
            continue;
        }
        // The heading replaces the caller's text only at the first miss, which is why a complete
        // form leaves the message untouched.
        if (missing == 0) {
            message = "<P>Form entry not complete, the following required fields are incomplete:<P>\n";
        }
        // Shown with its control characters visible: the list also becomes a log entry.
        message += EscapeHtml(platform::ShowControls(name));
        if (names != nullptr) names->emplace_back(name);
        message += "<BR>\n";
        ++missing;
    }
    return missing;
}

int EnforceRequiredFields(CgiRequest& request, const MailJob& job) {
    std::string message;
    std::vector<std::string> names;
    if (CheckRequiredFields(request, message, &names) == 0) {
        // Reached only when nothing is missing, so the send step that follows finds an EMAIL
        // value.
        if (!request.HasFormValue("EMAIL")) request.SetDefaultValue("EMAIL", "QuillpostLite");
        return 1;
    }
    if (!request.HasFormValue("REDIR_MISSING") || WantsJson(request)) {
        Refuse(request, job, {.status = kStatusBadRequest, .error = "missing", .message = message, .fields = names});
    }
    // The driver has run CheckRedirects before this step. The end carries no failure message, so
    // no refusal page follows the redirection.
    request.PrintLocation(request.GetFormValue("REDIR_MISSING"));
    EndRequest();
}
