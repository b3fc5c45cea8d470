/*
 * Lets a request through only after its CAPTCHA token has been verified. EnforceCaptcha gathers
 * token, secret and client address into one query, and each way of failing ends in Fail, which
 * does not return.
 */
#include "formgate/flow/captcha_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/text.h"
#include "formgate/captcha/siteverify.h"
#include "formgate/flow/refusal.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

bool ReadCaptchaSecret(const std::string& path, std::string& secret, std::string& error) {
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path.empty() ? "CaptchaSecretFile is not set" : "could not open '" + path + "': " + std::strerror(errno);
        return false;
    }
    // The buffer starts at the full limit and shrinks to the bytes read: a file of "abc" and a
    // line end gives 4 bytes, and trimming leaves abc. Bytes past the limit are not read.
    std::string text(kMaxCaptchaSecretBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    secret = Trim(text, kWhiteSpace);
    if (secret.empty()) error = "'" + path + "' holds no secret";
    return !secret.empty();
}

namespace {

// The precise reason goes to the log alone; the visitor gets the general message. Being noreturn,
// it lets EnforceCaptcha carry on below each call without a return.
[[noreturn]] void Fail(const CgiRequest& request, const MailJob& job, const std::string& why) {
    WriteLog(job, kLogFailure, "CAPTCHA check failed: %s\n", why.c_str());
    Refuse(request, job, {.status = kStatusForbidden, .error = "captcha", .message = kCaptchaRefusedMessage});
}

}  // namespace

void EnforceCaptcha(const CgiRequest& request, const MailJob& job, const Settings& settings) {
    if (settings.captchaVerifyUrl.empty()) return;
    SiteverifyQuery query;
    query.url = settings.captchaVerifyUrl;
    query.token = settings.captchaField.empty() ? std::string() : request.GetFormValue(settings.captchaField);
    // An unset field name ends here too, before the secret file is opened.
    if (query.token.empty()) Fail(request, job, "the form sent no token in field '" + settings.captchaField + "'");
    std::string error;
    if (!ReadCaptchaSecret(settings.captchaSecretFile, query.secret, error)) Fail(request, job, error);
    query.remoteIp = request.GetEnvValue("REMOTE_ADDR");
    query.caFile = settings.caFile;
    const SiteverifyVerdict verdict = VerifyCaptchaToken(query);
    if (!verdict.passed) Fail(request, job, verdict.detail);
}
