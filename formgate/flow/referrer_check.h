// The referrer check: a request is accepted when the host of its HTTP_REFERER is one of the
// allowed referrers (host names, compared without regard to letter case, port included), or
// when no referrer is configured. Referrer and setting are read up to kMaxReferrerText characters.
#pragma once

#include <cstddef>

class CgiRequest;
struct Settings;

inline constexpr std::size_t kMaxReferrerText = 1999;

inline constexpr const char* kReferrerRefusedMessage =
    "This request was submitted from a Form with Insufficent Permissions.";

// 1 to accept, 0 to refuse.
int CheckReferrer(const CgiRequest& request, const Settings& settings);
