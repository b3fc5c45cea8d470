// formgatectl check's part for the webhooks: for each of Webhook's URLs (shown by host, since a
// chat service's URL carries its secret) whether the rules take it, its host resolves and the
// connection is made with the certificate verified; with a test post (--send-to) also the
// receiver's answer to a signed post of a sample submission. The format and the secret file are
// checked as formgate would read them. Nothing is printed when no webhook is set.
#pragma once

struct Settings;

// True when every webhook works (or none is set).
bool ReportWebhooks(const Settings& settings, bool testPost);
