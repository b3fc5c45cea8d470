/*
 * Fills a WebhookSubmission from the request: form name, receipt number, time, fields, then files.
 * Fields come from ForEachListedField and pass through LeftOut, which drops the directives and the
 * CAPTCHA field. Files come last, and the first one that cannot be hashed ends the work, leaving
 * the submission partly filled, so a caller must not use it after false.
 */
#include "formgate/webhook/webhook_submission.h"

#include <sys/stat.h>

#include <array>
#include <string_view>

#include "formgate/http/digests.h"
#include "formgate/mail/message/form_fields.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

// The form's directives: they steer formgate and are no part of what the visitor said.
constexpr std::array<std::string_view, 23> kDirectives = {
    kFormField,     "RECEIPT_NUMBER",   "DEFAULTEMAIL",      "RECIPIENT",        "SUBJECT",
    "REDIRECT",     "REDIR_MISSING",    "LINKBACK",          "LINKBACKTEXT",     "SORTORDER",
    "REQUIRED",     "FULLHEAD",         "BGCOLOR",           "BGIMAGE",          "TEXTCOLOR",
    "TEMPLATE_WEB", "TEMPLATE_MAIL",    "TEMPLATE_RECEIPT",  "TEMPLATE_DECLINED", "TEMPLATE_MISSING",
    "DISABLE_MAIL", "PGP_TARGET",       "DEBUG_VARIABLES",
};

bool LeftOut(std::string_view name, const Settings& settings) {
    // The empty test matters: with no CAPTCHA field configured, the comparison would otherwise
    // match a field whose name is empty.
    if (!settings.captchaField.empty() && platform::EqualsIgnoreCase(name, settings.captchaField)) return true;
    for (std::string_view directive : kDirectives) {
        if (platform::EqualsIgnoreCase(name, directive)) return true;
    }
    return false;
}

// Tells a field that was not sent from one sent empty, a difference the json format passes on as
// null or "".
std::optional<std::string> ValueIfGiven(const CgiRequest& request, std::string_view name) {
    if (!request.HasFormValue(name)) return std::nullopt;
    return request.GetFormValue(name);
}

}  // namespace

bool GatherSubmission(const CgiRequest& request, const Settings& settings, std::time_t received,
                      WebhookSubmission& submission, std::string& error) {
    // The section's own name when FORM chose one, else what the form calls itself.
    submission.form = request.FormName().empty() ? ValueIfGiven(request, kFormField) : request.FormName();
    submission.receipt = ValueIfGiven(request, "RECEIPT_NUMBER");
    submission.received = received;
    ForEachListedField(request, [&](std::string_view name, std::string_view value) {
        // Both views are copied into strings, since the submission outlives the callback.
        if (!LeftOut(name, settings)) submission.fields.push_back({std::string(name), std::string(value)});
    });
    for (const UploadedFile& upload : request.Uploads().Files()) {
        struct stat status {};
        WebhookFile file{upload.fileName, 0, {}};
        // A failed stat leaves the size at 0 and is not an error by itself; the hash on the next
        // line decides whether the file counts as readable.
        if (stat(upload.path.c_str(), &status) == 0) file.size = status.st_size;
        if (!Sha256OfFile(upload.path, file.sha256, error)) return false;
        submission.files.push_back(std::move(file));
    }
    return true;
}
