/*
 * Tries the configured webhooks and prints a line for each finding. ReportWebhooks picks the sets
 * of settings to report, ReportSet examines the format, secret and URLs of one set, and ReportUrl
 * probes one URL and posts to it when given a body. A failure is carried up as false while the
 * checking goes on, so one run can show several problems.
 */
#include "formgate/ctl/webhook_check.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "formgate/base/secret_file.h"
#include "formgate/http/webhook_post.h"
#include "formgate/http/webhook_probe.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "formgate/request/settings_reader.h"
#include "formgate/webhook/webhook_payload.h"
#include "formgate/webhook/webhook_urls.h"
#include "formgate/webhook/webhook_verdict.h"

namespace {

WebhookSubmission SampleSubmission() {
    WebhookSubmission submission;
    submission.form = "formgatectl check";
    submission.received = std::time(nullptr);
    submission.fields = {{"MESSAGE", "This test post comes from formgatectl check: the webhook of this site works."}};
    return submission;
}

// One URL's lines; false when it fails.
bool ReportUrl(int number, const std::string& url, const Settings& settings, const std::string* testBody,
               const std::string& secret) {
    // The number ties the line to the URL's place in the list, since two URLs may share a host and
    // only the host is printed.
    const std::string name = "webhook " + std::to_string(number);
    const std::string host = UrlHost(url);
    const WebhookProbe probe = ProbeWebhookUrl(url, settings.caFile);
    // Without a connection the test post is not tried, and the step that failed is reported
    // instead.
    if (!probe.reached) {
        std::printf("  %-12s %s: FAILED at step \"%s\": %s\n", name.c_str(), host.c_str(), probe.failedStep.c_str(),
                    probe.error.c_str());
        return false;
    }
    std::printf("  %-12s %s: connected to %s%s\n", name.c_str(), host.c_str(), probe.address.c_str(),
                url.starts_with("https:") ? ", certificate verified" : " (plain http to a loopback address)");
    // A null `testBody` means probe only, so a connection alone counts as success.
    if (testBody == nullptr) return true;
    const WebhookAnswer answer = PostWebhook({url, *testBody, secret, settings.caFile, std::time(nullptr)});
    const bool delivered = JudgeWebhookAnswer(answer) == WebhookVerdict::kDelivered;
    std::printf("  %-12s test post: %s%s\n", "", delivered ? "" : "FAILED: ", WebhookAnswerText(answer).c_str());
    return delivered;
}

// The webhooks of one set of settings under a title.
bool ReportSet(const Settings& settings, const std::string& title, bool testPost) {
    const std::vector<std::string> urls = WebhookUrls(settings);
    // Silence is kept only when nothing was set. A Webhook setting that yields no usable URL goes
    // on to the failure below.
    if (urls.empty() && settings.webhooks.empty()) return true;
    std::printf("%s:\n", title.c_str());
    bool ok = true;
    if (urls.empty()) {
        std::printf("  FAILED: Webhook names no URL formgate can use\n");
        ok = false;
    }
    // An unknown format makes the result false, but the check goes on with json, the same fallback
    // the message names.
    std::optional<WebhookFormat> format = ParseWebhookFormat(settings.webhookFormat);
    if (!format) {
        std::printf("  FAILED: WebhookFormat '%s' is none of json, slack and discord; formgate posts json\n",
                    settings.webhookFormat.c_str());
        ok = false;
    }
    std::string secret;
    bool secretOk = true;
    if (settings.webhookSecretFile.empty()) {
        std::printf("  %-12s none: posts are not signed\n", "secret");
    } else if (std::string error; ReadSecretFile(settings.webhookSecretFile, secret, error)) {
        std::printf("  %-12s %s: readable, not by others\n", "secret", settings.webhookSecretFile.c_str());
    } else {
        std::printf("  %-12s FAILED: %s; formgate posts nothing\n", "secret", error.c_str());
        secretOk = false;
    }
    const std::string body = WebhookPayload(format.value_or(WebhookFormat::kJson), SampleSubmission());
    int number = 0;
    for (const std::string& url : urls) {
        // ReportUrl stands left of && so that later URLs are still checked after one has failed.
        // An unreadable secret withholds the body, leaving only the probe.
        ok = ReportUrl(++number, url, settings, testPost && secretOk ? &body : nullptr, secret) && ok;
    }
    return ok && secretOk;
}

// Compares just the settings that decide what ReportSet prints about webhooks themselves; a new
// webhook setting has to be added here, or a form that changes only that one goes unreported.
bool SameWebhooks(const Settings& a, const Settings& b) {
    return a.webhooks == b.webhooks && a.webhookFormat == b.webhookFormat && a.webhookSecretFile == b.webhookSecretFile;
}

std::string FormTitle(const FormSection& form) {
    return "Webhooks of [" + std::string(kFormSectionWord) + " " + form.name + "]";
}

}  // namespace

bool ReportWebhooks(const Settings& settings, const std::string& onlyForm, bool testPost) {
    if (!onlyForm.empty()) {
        // An unknown form gives true with nothing printed; finding out that it does not exist is
        // left to the caller.
        const FormSection* form = FindFormSection(settings.forms, onlyForm);
        return form == nullptr || ReportSet(SettingsOfForm(settings, *form), FormTitle(*form), testPost);
    }
    bool ok = ReportSet(settings, "Webhooks", testPost);
    for (const FormSection& form : settings.forms) {
        const Settings own = SettingsOfForm(settings, form);
        // A form whose webhook settings equal the general ones is skipped, as its report would
        // repeat the first and post the sample again.
        if (!SameWebhooks(own, settings)) ok = ReportSet(own, FormTitle(form), testPost) && ok;
    }
    return ok;
}
