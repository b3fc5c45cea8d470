// The webhooks of an accepted submission, the request's step after the mail: the submission is
// made into the WebhookFormat's body once and posted to each of Webhook's URLs in turn, signed
// when WebhookSecretFile is set. Nothing of the form reaches the URL, the method or a header.
// With SpoolDir each URL's post becomes a spool entry (webhook_spool.h), synced before the
// visitor's answer and then tried; without it each is posted now. A failed post (or one that
// cannot be spooled) is logged at level 1; it changes nothing for the visitor when the mail went
// out, since the mail is the submission's record. When the form switched the mail off, the
// webhooks are the only record, so a post that failed (without a spool) or could not be
// spooled ends the request with the failure page.
#pragma once

class CgiRequest;
struct MailJob;
struct Settings;

// `mailed`: the mail went out (or is safe in the spool).
void PostWebhooks(const CgiRequest& request, const Settings& settings, const MailJob& job, bool mailed);
