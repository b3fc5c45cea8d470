#include "formgate/webhook/webhook_step.h"

#include <ctime>
#include <string>
#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/request_end.h"
#include "formgate/base/secret_file.h"
#include "formgate/http/webhook_post.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "formgate/webhook/webhook_payload.h"
#include "formgate/webhook/webhook_submission.h"
#include "formgate/webhook/webhook_urls.h"
#include "formgate/webhook/webhook_verdict.h"

namespace {

WebhookFormat FormatOf(const Settings& settings, const MailJob& job) {
    if (std::optional<WebhookFormat> format = ParseWebhookFormat(settings.webhookFormat)) return *format;
    WriteLog(job, kLogFailure, "WebhookFormat '%s' is none of json, slack and discord; json is posted.\n",
             settings.webhookFormat.c_str());
    return WebhookFormat::kJson;
}

// The body, or false (logged) when the submission cannot be gathered.
bool MakeBody(const CgiRequest& request, const Settings& settings, const MailJob& job, std::string& body) {
    WebhookSubmission submission;
    std::string error;
    if (!GatherSubmission(request, settings, std::time(nullptr), submission, error)) {
        WriteLog(job, kLogFailure, "No webhook was posted: %s\n", error.c_str());
        return false;
    }
    body = WebhookPayload(FormatOf(settings, job), submission);
    return true;
}

bool PostNow(const std::string& url, const std::string& body, const std::string& secret, const Settings& settings,
             const MailJob& job) {
    const WebhookAnswer answer = PostWebhook({url, body, secret, settings.caFile, std::time(nullptr)});
    const std::string host = UrlHost(url);
    const std::string text = WebhookAnswerText(answer);
    if (JudgeWebhookAnswer(answer) == WebhookVerdict::kDelivered) {
        WriteLog(job, kLogProgress, "Webhook to %s posted: %s\n", host.c_str(), text.c_str());
        return true;
    }
    WriteLog(job, kLogFailure, "Webhook to %s failed: %s\n", host.c_str(), text.c_str());
    return false;
}

}  // namespace

void PostWebhooks(const CgiRequest& request, const Settings& settings, const MailJob& job, bool mailed) {
    const std::vector<std::string> urls = WebhookUrls(settings);
    if (urls.empty()) return;
    std::string body;
    bool allPosted = MakeBody(request, settings, job, body);
    std::string secret;
    std::string error;
    if (allPosted && !settings.webhookSecretFile.empty() && !ReadSecretFile(settings.webhookSecretFile, secret, error)) {
        WriteLog(job, kLogFailure, "No webhook was posted: %s\n", error.c_str());
        allPosted = false;
    }
    if (allPosted) {
        for (const std::string& url : urls) allPosted = PostNow(url, body, secret, settings, job) && allPosted;
    }
    if (!allPosted && !mailed) FailRequest(kSendFailedMessage);
}
