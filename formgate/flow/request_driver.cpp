#include "formgate/flow/request_driver.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formgate/flow/failure_page.h"
#include "formgate/flow/recipient_check.h"
#include "formgate/flow/referrer_check.h"
#include "formgate/flow/required_fields.h"
#include "formgate/flow/result_page.h"
#include "formgate/flow/template_selection.h"
#include "formgate/mail/log_file.h"
#include "formgate/mail/mail_job.h"
#include "formgate/mail/send_form_mail.h"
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

// A refused request: the failure page with the reason, and nothing else happens.
[[noreturn]] void Refuse(const MailJob& job, const char* message) {
    WriteFailurePage(job, message);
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

    Settings& settings = TheSettings();
    if (!CheckReferrer(request, settings)) Refuse(job, kReferrerRefusedMessage);
    // Only a page allowed to post may see the environment and the settings' recipient.
    if (settings.debugVariables && request.HasFormValue("DEBUG_VARIABLES")) DumpVariables(request, job);
    if (!CheckRecipients(request, settings)) Refuse(job, kRecipientRefusedMessage);
    std::string webTemplatePath;
    SelectTemplates(request, settings, webTemplatePath);
    EnforceRequiredFields(request, job);

    SendFormMail(job);

    WriteResultPage(request, webTemplatePath);

    EndRequest();
}
