#include "formgate/flow/required_fields.h"

#include <string>

#include "formgate/base/html_escape.h"
#include "formgate/base/request_end.h"
#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "platform/ascii.h"

int CheckRequiredFields(const CgiRequest& request, std::string& message) {
    if (!request.HasFormValue("REQUIRED")) {
        return 0;
    }
    const std::string required = request.GetFormValue("REQUIRED");
    int missing = 0;
    for (std::string_view name : SplitItems(required, kListSeparators)) {
        if (request.HasFormValue(name)) {
            continue;
        }
        if (missing == 0) {
            message = "<P>Form entry not complete, the following required fields are incomplete:<P>\n";
        }
        // Shown with its control characters visible: the list also becomes a log entry.
        message += EscapeHtml(platform::ShowControls(name));
        message += "<BR>\n";
        ++missing;
    }
    return missing;
}

int EnforceRequiredFields(CgiRequest& request) {
    if (!request.HasFormValue("EMAIL")) {
        request.SetFormValue("EMAIL", "QuillpostLite");
    }
    std::string message;
    if (CheckRequiredFields(request, message) == 0) {
        return 1;
    }
    if (!request.HasFormValue("REDIR_MISSING")) FailRequest(message);
    request.PrintLocation(request.GetFormValue("REDIR_MISSING"));
    EndRequest();
}
