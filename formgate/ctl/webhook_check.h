// formgatectl check's part for the webhooks: for each of Webhook's URLs (shown by host, since a
// chat service's URL carries its secret) whether the rules take it, its host resolves and the
// connection is made with the certificate verified; with a test post (--send-to) also the
// receiver's answer to a signed post of a sample submission. The format and the secret file are
// checked as formgate would read them: those of [Quillpost], then those of each form section
// that sets its own. Nothing is printed for settings without a webhook.
#pragma once

#include <string>

struct Settings;

// True when every webhook works (or none is set). With `onlyForm`, that form's alone (the
// caller has made sure the section exists).
bool ReportWebhooks(const Settings& settings, const std::string& onlyForm, bool testPost);
