#include "formgate/flow/required_fields.h"

#include <string>

#include "formgate/flow/failure_page.h"
#include "formgate/flow/request_driver.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/form_fields.h"

int EnforceRequiredFields(CgiRequest& request, const MailJob& job) {
    if (!request.HasFormValue("EMAIL")) {
        request.SetFormValue("EMAIL", "QuillpostLite");
    }
    std::string message;
    if (CheckRequiredFields(request, message) == 0) {
        return 1;
    }
    if (request.HasFormValue("REDIR_MISSING")) {
        request.PrintLocation(request.GetFormValue("REDIR_MISSING"));
    } else {
        WriteFailurePage(job, message);
    }
    EndRequest();
}
