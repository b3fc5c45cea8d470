#include "formgate/flow/request_driver.h"

#include <algorithm>
#include <csignal>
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
#include "formgate/flow/run_store.h"
#include "formgate/flow/size_limit.h"
#include "formgate/flow/store_receipt.h"
#include "formgate/flow/submission_keeping.h"
#include "formgate/flow/template_selection.h"
#include "formgate/flow/upload_intake.h"
#include "formgate/mail/delivery/send_files.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "formgate/request/settings_reader.h"
#include "formgate/webhook/webhook_step.h"
#include "platform/ascii.h"
#include "platform/output_capture.h"
#include "platform/temp_file.h"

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
    // JSON is decided first, so a client that asked for it gets neither the web template nor the
    // REDIRECT that WriteResultPage would apply.
    if (WantsJson(request)) {
        WriteJsonSuccess(request);
    } else {
        WriteResultPage(request, charset, webTemplatePath);
    }
}

// A request that could not wait longer (503); a failure of the send step: MaxMailBytes refused
// the form (413), else the mail could not be sent.
Refusal FailureOf(const std::string& message, FailureKind kind) {
    switch (kind) {
        case FailureKind::kUnavailable:
            return {.status = kStatusServiceUnavailable, .error = "unavailable", .message = message};
        case FailureKind::kTooMuchData: return {.status = kStatusContentTooLarge, .error = "too_large", .message = message};
        case FailureKind::kMailNotSent: break;
    }
    return {.status = kStatusBadGateway, .error = "mail", .message = message};
}

// A HEAD request (headOnly) runs the same steps but acts on nothing: no rate limit is counted,
// no CAPTCHA token used up, no receipt number taken and no mail sent or spooled.
void RunSteps(CgiRequest& request, Settings& settings, MailJob& job, bool headOnly) {
    InitMailJob(&job);
    const std::string iniPath = ReadConfiguration(job, settings);
    // A signal that ends the run removes every file it holds, however many any form may upload:
    // the uploads, a send's own files and the receipt counter's rewrite.
    const int uploads = std::max(WidestUploadSettings(settings).maxUploads, 0);
    platform::ReserveTempFiles(static_cast<std::size_t>(uploads) + kSendTempFiles + 1);
    job.pageCharset = settings.charset;  // every refusal's page says it
    EnforcePostOnly(request, job, settings);
    EnforceSizeLimit(request, job, settings);
    request.ReadFormData(stdin, ", ");
    ReadUploadedForm(request, job, settings, stdin);
    SelectForm(request, job, settings);
    EnforceFormUploadLimits(request, job, settings);
    // A honeypot hit is answered as a success, so it shows a receipt number but uses none up.
    const std::string honeypotField = FilledHoneypotField(request, settings);
    const ReceiptUse receiptUse = honeypotField.empty() && !headOnly ? ReceiptUse::kAdvance : ReceiptUse::kShowOnly;
    CompleteFormValues(iniPath, job, request, settings, receiptUse);
    RunStore store(request, job, settings);
    TakeStoreReceipt(iniPath, request, job, settings, store, receiptUse);

    if (!CheckReferrer(request, settings)) {
        LogRefusedReferrer(request, job);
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
        if (!headOnly) {
            EnforceRateLimit(request, job, settings, store);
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
            const SendResult sent = SendAndKeep(request, settings, job, store);
            PostWebhooks(request, settings, job, sent != SendResult::kDisabled);
        }
    } else if (!headOnly) {
        KeepSpam(request, settings, job, store);
    }
    AnswerSuccess(request, settings.charset, webTemplatePath);
}

}  // namespace

int RunRequest() {
    // A web server that closed the connection makes a write fail, which is handled; the default
    // action would end the run on the spot and leave its temporary files behind.
    std::signal(SIGPIPE, SIG_IGN);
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
        if (end.failureMessage) WriteRefusal(request, job, FailureOf(*end.failureMessage, end.failureKind));
    }
    if (cutToHead) {
        const std::string whole = answer.Stop();
        const std::string_view head = AnswerHead(whole);
        std::fwrite(head.data(), 1, head.size(), stdout);
    }
    std::fflush(stdout);
    return kExitStatus;
}
