/*
 * Builds one body from the submission and sends it to every configured URL, either directly or
 * through the spool. PostWebhooks first collects the URLs, then MakeBody gathers and formats the
 * submission, and PostEach or SpoolAndAttempt delivers it. Each step reports a bool whose meaning
 * differs by path: posted when there is no spool, stored when there is one. Only at the end is
 * that result weighed against whether the mail went out.
 */
#include "formgate/webhook/webhook_step.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "formgate/base/log_file.h"
#include "formgate/base/request_end.h"
#include "formgate/base/secret_file.h"
#include "formgate/http/webhook_post.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/delivery_mode.h"
#include "formgate/request/settings.h"
#include "formgate/webhook/webhook_payload.h"
#include "formgate/webhook/webhook_spool.h"
#include "formgate/webhook/webhook_submission.h"
#include "formgate/webhook/webhook_urls.h"
#include "formgate/webhook/webhook_verdict.h"
#include "platform/durable_file.h"

namespace {

// An unknown format name does not stop the webhooks: it is logged and json is used. An empty
// setting is json too, without a log line.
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
    // Gathering fails when an upload cannot be hashed; then no URL gets a post, rather than one
    // with an incomplete file list.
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
    // With no spool there is no later attempt, so kRetry and kRefused both count as a failure
    // here.
    if (JudgeWebhookAnswer(answer) == WebhookVerdict::kDelivered) {
        WriteLog(job, kLogProgress, "Webhook to %s posted: %s\n", host.c_str(), text.c_str());
        return true;
    }
    WriteLog(job, kLogFailure, "Webhook to %s failed: %s\n", host.c_str(), text.c_str());
    return false;
}

// Without a spool: each post now, signed with the secret read once. False when one failed.
bool PostEach(const std::vector<std::string>& urls, const std::string& body, const Settings& settings,
              const MailJob& job) {
    std::string secret;
    std::string error;
    // An unreadable secret file stops all the posts, so none goes out unsigned when a signature
    // was configured.
    if (!settings.webhookSecretFile.empty() && !ReadSecretFile(settings.webhookSecretFile, secret, error)) {
        WriteLog(job, kLogFailure, "No webhook was posted: %s\n", error.c_str());
        return false;
    }
    bool allPosted = true;
    // PostNow stands before the &&, so the remaining URLs are still posted after one has failed;
    // the other way round, the first failure would skip them.
    for (const std::string& url : urls) allPosted = PostNow(url, body, secret, settings, job) && allPosted;
    return allPosted;
}

// Every post is stored and synced before any is tried, so none waits on another's receiver
// unsaved; each stays locked until its attempt is over. Queued (Delivery=queue), none is tried:
// a runner of the spool posts them, free to take each the moment it is stored. False when one
// could not be stored.
bool SpoolAndAttempt(const std::vector<std::string>& urls, const std::string& body, const Settings& settings,
                     const MailJob& job) {
    const Spool spool(settings.spoolDir);
    const bool queued = EffectiveDelivery(settings) == DeliveryMode::kQueue;
    std::vector<std::unique_ptr<platform::FileInUse>> locks;
    std::vector<std::string> ids;
    bool allStored = true;
    for (const std::string& url : urls) {
        // Each lock is held by pointer, so the object whose address Store was given does not move
        // when the vector grows. The vector keeps the locks until this function returns.
        auto lock = std::make_unique<platform::FileInUse>();
        std::string id;
        std::string error;
        if (!SpoolWebhook(spool, url, settings.webhookSecretFile, body, queued ? nullptr : lock.get(), id, error)) {
            WriteLog(job, kLogFailure, "The webhook to %s could not be spooled in '%s': %s\n", UrlHost(url).c_str(),
                     settings.spoolDir.c_str(), error.c_str());
            allStored = false;
            // The unstored post's lock is dropped here and its id is not listed, so the second
            // loop tries stored entries only.
            continue;
        }
        WriteLog(job, kLogProgress, "Webhook to %s spooled as %s.\n", UrlHost(url).c_str(), id.c_str());
        ids.push_back(id);
        locks.push_back(std::move(lock));
    }
    if (!queued) {
        // The outcome is not part of the result: a stored post that is kept or refused still
        // leaves allStored true. With three URLs of which one could not be stored, two are tried
        // and false is returned.
        for (const std::string& id : ids) AttemptSpooledWebhook(job, settings, spool, id);
    }
    return allStored;
}

}  // namespace

void PostWebhooks(const CgiRequest& request, const Settings& settings, const MailJob& job, bool mailed) {
    const std::vector<std::string> urls = WebhookUrls(settings);
    // Without URLs the step ends before any upload is read or hashed.
    if (urls.empty()) return;
    std::string body;
    bool safe = MakeBody(request, settings, job, body);
    if (safe) {
        safe = settings.spoolDir.empty() ? PostEach(urls, body, settings, job) : SpoolAndAttempt(urls, body, settings, job);
    }
    // The request fails only when neither the mail nor the webhooks have kept the submission. With
    // mailed true, the log lines already written are the only trace of a failure.
    if (!safe && !mailed) FailRequest(kSendFailedMessage);
}
