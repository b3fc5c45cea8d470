#include "formgate/flow/request_driver.h"

#include <cstdio>
#include <cstdlib>

#include "formgate/mail/log_file.h"
#include "formgate/mail/mail_job.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"

namespace {

// Debug mode: both maps as configuration left them, and nothing else happens.
[[noreturn]] void DumpVariables(CgiRequest& request, const MailJob& job) {
    request.PrintContentType("text/html");
    std::fputs("<PRE>\n", stdout);
    request.DumpFormData(stdout);
    request.DumpEnvironment(stdout);
    std::fputs("</PRE>\n", stdout);
    WriteLog(job, kLogFailure, "VARIABLE DEBUG MODE\n");
    EndRequest();
}

}  // namespace

void EndRequest() {
    std::fflush(stdout);
    std::exit(kExitStatus);
}

void RunRequest() {
    CgiRequest& request = TheRequest();
    request.Initialize(stdin, ", ");

    MailJob job;
    InitMailJob(&job);
    ReadConfiguration(job);

    if (request.HasFormValue("DEBUG_VARIABLES")) DumpVariables(request, job);

    // The checks of the request (referrer, templates, required fields) come here.

    // The send step comes here.

    // The response page comes here.

    EndRequest();
}
