// The CAPTCHA step: with CaptchaVerifyURL set, the token in the form's CaptchaField is verified
// with the service (formgate/captcha/siteverify.h) using the secret in CaptchaSecretFile. No
// token, an unreadable secret, a failed or unreachable check: one level-1 entry saying why, and
// the request is refused (fail closed) without asking anything more.
#pragma once

#include <string>

class CgiRequest;
struct MailJob;
struct Settings;

inline constexpr const char* kCaptchaRefusedMessage = "The anti-spam check failed. Please go back and try again.";

// The secret file is read up to this many bytes; a key is a few dozen.
inline constexpr long kMaxCaptchaSecretBytes = 4096;

// The secret of CaptchaSecretFile without surrounding white space (a file usually ends in a line
// end); false with the reason in `error` when it cannot be read or holds none.
bool ReadCaptchaSecret(const std::string& path, std::string& secret, std::string& error);

// Returns when the check passed; otherwise the request ends here.
void EnforceCaptcha(const CgiRequest& request, const MailJob& job, const Settings& settings);
