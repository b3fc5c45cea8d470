/*
 * Stores a webhook post as a spool entry and makes single attempts on it. SpoolWebhook writes the
 * URL, the secret file's path and the body; AttemptSpooledWebhook reads them back, posts, and acts
 * on JudgeWebhookAnswer's verdict. An entry that is to be retried is first tested for expiry and
 * then has its state read, changed and written back. Nothing here locks those steps, so two
 * attempts on one entry at a time could both post it or lose a count.
 */
#include "formgate/webhook/webhook_spool.h"

#include <cstdio>
#include <ctime>

#include "formgate/base/log_file.h"
#include "formgate/base/secret_file.h"
#include "formgate/http/webhook_post.h"
#include "formgate/request/settings.h"
#include "formgate/webhook/webhook_urls.h"
#include "formgate/webhook/webhook_verdict.h"
#include "platform/durable_file.h"

namespace {

// The rest of the file: the body as it was stored.
bool ReadRest(std::FILE* file, std::string& body) {
    // fread gives 0 at the end and on an error alike, so ferror has to tell them apart. A body of
    // 20,000 bytes arrives as 8,192, 8,192 and 3,616.
    char block[8192];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) body.append(block, got);
    return !std::ferror(file);
}

// One post of the stored body; an answer, or why none could be asked for.
WebhookAnswer Attempt(const Settings& settings, const SpoolEnvelope& envelope, std::FILE* content) {
    std::string body;
    // A failure on this side, here or with the secret, is reported as status 0 without a refused
    // URL. JudgeWebhookAnswer makes that kRetry, so an unreadable file does not condemn the entry
    // at once.
    if (content == nullptr || !ReadRest(content, body)) return {0, {}, "the spooled file cannot be read", false};
    std::string secret;
    std::string error;
    if (!envelope.secretFile.empty() && !ReadSecretFile(envelope.secretFile, secret, error)) return {0, {}, error, false};
    return PostWebhook({envelope.url, body, secret, settings.caFile, std::time(nullptr)});
}

}  // namespace

bool SpoolWebhook(const Spool& spool, const std::string& url, const std::string& secretFile, const std::string& body,
                  platform::FileInUse* lock, std::string& id, std::string& error) {
    SpoolEnvelope envelope;
    envelope.kind = SpoolKind::kWebhook;
    envelope.url = url;
    envelope.secretFile = secretFile;
    return spool.Store(
        envelope, [&](std::FILE* file) { return std::fwrite(body.data(), 1, body.size(), file) == body.size(); }, lock,
        id, error);
}

SpoolOutcome AttemptSpooledWebhook(const MailJob& job, const Settings& settings, const Spool& spool,
                                   const std::string& id) {
    SpoolEnvelope envelope;
    UniqueFile content = spool.Open(id, envelope);
    const WebhookAnswer answer = Attempt(settings, envelope, content.get());
    // The file is closed before the entry is removed, moved or expired below.
    content.reset();
    const std::string host = UrlHost(envelope.url);
    const std::string text = WebhookAnswerText(answer);
    switch (JudgeWebhookAnswer(answer)) {
        case WebhookVerdict::kDelivered:
            spool.Remove(id);
            WriteLog(job, kLogProgress, "Spooled webhook %s to %s delivered: %s\n", id.c_str(), host.c_str(), text.c_str());
            return SpoolOutcome::kDelivered;
        case WebhookVerdict::kRefused: {
            const std::string reason = (answer.refusedUrl ? "the URL is refused: " : "the receiver answered ") + text;
            spool.MoveToFailed(id, reason);
            WriteLog(job, kLogFailure, "Spooled webhook %s to %s refused, moved to failed/: %s\n", id.c_str(),
                     host.c_str(), reason.c_str());
            return SpoolOutcome::kFailed;
        }
        case WebhookVerdict::kRetry:
            break;
    }
    const std::string error = answer.status == 0 ? text : "the receiver answered " + text;
    // Expiry is tested after the post, so an overdue entry still gets this attempt, and before the
    // count, so an expired entry's state is not rewritten.
    if (SpoolExpired(settings, Spool::CreatedAt(id), std::time(nullptr))) {
        ExpireSpooled(job, settings, spool, id, error);
        return SpoolOutcome::kFailed;
    }
    SpoolState state = spool.State(id);
    state.attempts += 1;
    state.lastError = error;
    spool.WriteState(id, state);
    WriteLog(job, kLogFailure, "Spooled webhook %s to %s kept for a later attempt (%d so far): %s\n", id.c_str(),
             host.c_str(), state.attempts, error.c_str());
    return SpoolOutcome::kKept;
}
