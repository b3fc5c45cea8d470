#include "formgate/flow/request_driver.h"

#include <cstdio>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/flow/captcha_check.h"
#include "formgate/flow/form_selection.h"
#include "formgate/flow/honeypot_check.h"
#include "formgate/flow/json_answer.h"
#include "formgate/flow/page_head.h"
#include "formgate/flow/rate_limit_check.h"
#include "formgate/flow/recipient_check.h"
#include "formgate/flow/redirect_check.h"
#include "formgate/flow/referrer_check.h"
#include "formgate/flow/refusal.h"
#include "formgate/flow/request_method.h"
#include "formgate/flow/required_fields.h"
#include "formgate/flow/result_page.h"
#include "formgate/flow/size_limit.h"
#include "formgate/flow/template_selection.h"
#include "formgate/flow/upload_intake.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "formgate/webhook/webhook_step.h"
#include "platform/ascii.h"
#include "platform/output_capture.h"

namespace {

// Debug mode: both maps as configuration left them, and nothing else happens.
[[noreturn]] void DumpVariables(CgiRequest& request, const Settings& settings, const MailJob& job) {
    request.PrintContentType(HtmlContentType(settings.charset));
    std::fputs("<PRE>\n", stdout);
    request.DumpFormData(stdout);
    request.DumpEnvironment(stdout);
    std::fputs("</PRE>\n", stdout);
    WriteLog(job, kLogFailure, "VARIABLE DEBUG MODE\n");
    EndRequest();
}

void AnswerSuccess(CgiRequest& request, std::string_view charset, const std::string& webTemplatePath) {
    if (WantsJson(request)) {
        WriteJsonSuccess(request);
    } else {
        WriteResultPage(request, charset, webTemplatePath);
    }
}

// A failure of the send step: MaxMailBytes refused the form (413), else the mail could not be sent.
Refusal SendFailure(const std::string& message, FailureKind kind) {
    if (kind == FailureKind::kTooMuchData) return {.status = kStatusContentTooLarge, .error = "too_large", .message = message};
    return {.status = kStatusBadGateway, .error = "mail", .message = message};
}

// A HEAD request (headOnly) runs the same steps but acts on nothing: no rate limit is counted,
// no CAPTCHA token used up, no receipt number taken and no mail sent or spooled.
void RunSteps(CgiRequest& request, Settings& settings, MailJob& job, bool headOnly) {
    InitMailJob(&job);
    const std::string iniPath = ReadConfiguration(job, settings);
    job.pageCharset = settings.charset;  // every refusal's page says it
    EnforcePostOnly(request, job, settings);
    EnforceSizeLimit(request, job, settings);
    request.ReadFormData(stdin, ", ");
    ReadUploadedForm(request, job, settings, stdin);
    SelectForm(request, job, settings);
    EnforceFormUploadLimits(request, job, settings);
    // A honeypot hit is answered as a success, so it shows a receipt number but uses none up.
    const std::string honeypotField = FilledHoneypotField(request, settings);
    CompleteFormValues(iniPath, job, request, settings,
                       honeypotField.empty() && !headOnly ? ReceiptUse::kAdvance : ReceiptUse::kShowOnly);

    if (!CheckReferrer(request, settings)) {
        LogRefusedReferrer(request, job);
        Refuse(request, job, {.status = kStatusForbidden, .error = "referrer", .message = kReferrerRefusedMessage});
    }
    // Only a page allowed to post may see the environment and the settings' recipient.
    if (!platform::EqualsIgnoreCase(settings.debugVariables, "off") && request.HasFormValue("DEBUG_VARIABLES")) {
        DumpVariables(request, settings, job);
    }
    std::string webTemplatePath;
    SelectTemplates(request, settings, webTemplatePath);
    if (!honeypotField.empty()) {
        WriteLog(job, kLogProgress, "Honeypot field %s filled: answered as sent, no mail sent.\n",
                 honeypotField.c_str());
    } else {
        if (!headOnly) {
            EnforceRateLimit(request, job, settings);
            EnforceCaptcha(request, job, settings);
        }
        if (!CheckRecipients(request, settings)) {
            Refuse(request, job, {.status = kStatusForbidden, .error = "recipient", .message = kRecipientRefusedMessage});
        }
    }
    if (!CheckRedirects(request, settings)) {
        Refuse(request, job, {.status = kStatusForbidden, .error = "redirect", .message = kRedirectRefusedMessage});
    }
    if (honeypotField.empty()) {
        EnforceRequiredFields(request, job);
        if (headOnly) {
            WriteLog(job, kLogProgress, "HEAD request: answered with the headers only, no mail sent.\n");
        } else {
            const bool mailed = SendFormMail(request, settings, job) != 0;
            PostWebhooks(request, settings, job, mailed);
        }
    }
    AnswerSuccess(request, settings.charset, webTemplatePath);
}

}  // namespace

int RunRequest() {
    CgiRequest request;
    Settings settings;
    MailJob job;
    platform::OutputCapture answer;
    bool cutToHead = false;
    try {
        request.InitializeEnvironment();
        const bool headOnly = IsHeadRequest(request);
        // The answer of a HEAD request is made whole and then cut to its head.
        cutToHead = headOnly && answer.Start();
        RunSteps(request, settings, job, headOnly);
    } catch (const RequestEnd& end) {
        if (end.failureMessage) WriteRefusal(request, job, SendFailure(*end.failureMessage, end.failureKind));
    }
    if (cutToHead) {
        const std::string whole = answer.Stop();
        const std::string_view head = AnswerHead(whole);
        std::fwrite(head.data(), 1, head.size(), stdout);
    }
    std::fflush(stdout);
    return kExitStatus;
}
