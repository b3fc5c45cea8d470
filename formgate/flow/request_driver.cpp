#include "formgate/flow/request_driver.h"

#include <cstdio>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/flow/failure_page.h"
#include "formgate/flow/recipient_check.h"
#include "formgate/flow/referrer_check.h"
#include "formgate/flow/required_fields.h"
#include "formgate/flow/result_page.h"
#include "formgate/flow/template_selection.h"
#include "formgate/flow/upload_intake.h"
#include "formgate/mail/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "platform/ascii.h"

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

void RunSteps(CgiRequest& request, Settings& settings, MailJob& job) {
    request.Initialize(stdin, ", ");

    InitMailJob(&job);
    const std::string iniPath = ReadConfiguration(job, settings);
    ReadUploadedForm(request, job, settings, stdin);
    CompleteFormValues(iniPath, job, request, settings);

    if (!CheckReferrer(request, settings)) FailRequest(kReferrerRefusedMessage);
    // Only a page allowed to post may see the environment and the settings' recipient.
    if (!platform::EqualsIgnoreCase(settings.debugVariables, "off") && request.HasFormValue("DEBUG_VARIABLES")) {
        DumpVariables(request, job);
    }
    if (!CheckRecipients(request, settings)) FailRequest(kRecipientRefusedMessage);
    std::string webTemplatePath;
    SelectTemplates(request, settings, webTemplatePath);
    EnforceRequiredFields(request);

    SendFormMail(request, settings, job);

    WriteResultPage(request, webTemplatePath);
}

}  // namespace

int RunRequest() {
    CgiRequest request;
    Settings settings;
    MailJob job;
    try {
        RunSteps(request, settings, job);
    } catch (const RequestEnd& end) {
        if (end.failureMessage) WriteFailurePage(request, job, *end.failureMessage);
    }
    std::fflush(stdout);
    return kExitStatus;
}
