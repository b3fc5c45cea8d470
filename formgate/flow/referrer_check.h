// The referrer check: a request is accepted when the host of its HTTP_REFERER is one of the
// allowed referrers (host names, compared without regard to letter case, port included; the
// default port of an http or https referrer counts as no port), or when no referrer is
// configured. Referrer and setting are read up to kMaxReferrerText characters.
#pragma once

#include <cstddef>

class CgiRequest;
struct MailJob;
struct Settings;

inline constexpr std::size_t kMaxReferrerText = 1999;

inline constexpr const char* kReferrerRefusedMessage =
    "This request was submitted from a Form with Insufficent Permissions.";

// 1 to accept, 0 to refuse.
int CheckReferrer(const CgiRequest& request, const Settings& settings);

// The level-1 entry of a refused referrer: the referrer as sent (control characters as \xHH)
// and its host, so the owner sees what Referers would need.
void LogRefusedReferrer(const CgiRequest& request, const MailJob& job);
