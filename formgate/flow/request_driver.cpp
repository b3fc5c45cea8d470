#include "formgate/flow/request_driver.h"

#include <cstdio>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/flow/captcha_check.h"
#include "formgate/flow/honeypot_check.h"
#include "formgate/flow/json_answer.h"
#include "formgate/flow/page_head.h"
#include "formgate/flow/rate_limit_check.h"
#include "formgate/flow/recipient_check.h"
#include "formgate/flow/redirect_check.h"
#include "formgate/flow/referrer_check.h"
#include "formgate/flow/refusal.h"
#include "formgate/flow/required_fields.h"
#include "formgate/flow/result_page.h"
#include "formgate/flow/size_limit.h"
#include "formgate/flow/template_selection.h"
#include "formgate/flow/upload_intake.h"
#include "formgate/mail/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "platform/ascii.h"

namespace {

// Debug mode: both maps as configuration left them; the run does nothing else.
void DumpVariables(CgiRequest& request, const Settings& settings, const MailJob& job) {
    request.PrintContentType(HtmlContentType(settings.charset));
    std::fputs("<PRE>\n", stdout);
    request.DumpFormData(stdout);
    request.DumpEnvironment(stdout);
    std::fputs("</PRE>\n", stdout);
    WriteLog(job, kLogFailure, "VARIABLE DEBUG MODE\n");
}

void AnswerSuccess(CgiRequest& request, std::string_view charset, const std::string& webTemplatePath) {
    if (WantsJson(request)) {
        WriteJsonSuccess(request);
    } else {
        WriteResultPage(request, charset, webTemplatePath);
    }
}

// A failure of the send step: MaxMailBytes refused the form (413), else the mail could not be sent.
Refusal SendFailure(const std::string& message) {
    if (message == kTooMuchDataMessage) return {.status = kStatusContentTooLarge, .error = "too_large", .message = message};
    return {.status = kStatusBadGateway, .error = "mail", .message = message};
}

void RunSteps(CgiRequest& request, Settings& settings, MailJob& job) {
    request.InitializeEnvironment();

    InitMailJob(&job);
    const std::string iniPath = ReadConfiguration(job, settings);
    job.pageCharset = settings.charset;  // every refusal's page says it
    EnforceSizeLimit(request, job, settings);
    request.ReadFormData(stdin, ", ");
    ReadUploadedForm(request, job, settings, stdin);
    // A honeypot hit is answered as a success, so it shows a receipt number but uses none up.
    const std::string honeypotField = FilledHoneypotField(request, settings);
    CompleteFormValues(iniPath, job, request, settings,
                       honeypotField.empty() ? ReceiptUse::kAdvance : ReceiptUse::kShowOnly);

    if (!CheckReferrer(request, settings)) {
        Refuse(request, job, {.status = kStatusForbidden, .error = "referrer", .message = kReferrerRefusedMessage});
    }
    // Only a page allowed to post may see the environment and the settings' recipient.
    if (!platform::EqualsIgnoreCase(settings.debugVariables, "off") && request.HasFormValue("DEBUG_VARIABLES")) {
        DumpVariables(request, settings, job);
        return;  // the dump is the whole answer
    }
    std::string webTemplatePath;
    SelectTemplates(request, settings, webTemplatePath);
    if (!honeypotField.empty()) {
        WriteLog(job, kLogProgress, "Honeypot field %s filled: answered as sent, no mail sent.\n",
                 honeypotField.c_str());
    } else {
        EnforceRateLimit(request, job, settings);
        EnforceCaptcha(request, job, settings);
        if (!CheckRecipients(request, settings)) {
            Refuse(request, job, {.status = kStatusForbidden, .error = "recipient", .message = kRecipientRefusedMessage});
        }
    }
    if (!CheckRedirects(request, settings)) {
        Refuse(request, job, {.status = kStatusForbidden, .error = "redirect", .message = kRedirectRefusedMessage});
    }
    if (honeypotField.empty()) {
        EnforceRequiredFields(request, job);
        SendFormMail(request, settings, job);
    }
    AnswerSuccess(request, settings.charset, webTemplatePath);
}

}  // namespace

int RunRequest() {
    CgiRequest request;
    Settings settings;
    MailJob job;
    try {
        RunSteps(request, settings, job);
    } catch (const RequestEnd& end) {
        if (end.failureMessage) WriteRefusal(request, job, SendFailure(*end.failureMessage));
    }
    std::fflush(stdout);
    return kExitStatus;
}
