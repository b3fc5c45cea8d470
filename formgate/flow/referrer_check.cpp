/*
 * Compares the host of the request's referrer with a configured list and accepts on the first
 * match.
 */
#include "formgate/flow/referrer_check.h"

#include <string>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"
#include "platform/text_limit.h"

namespace {

// The second non-empty piece between slashes: host, port and user information of a URL.
std::string_view ReferrerHost(std::string_view referrer) {
    const auto pieces = SplitItems(referrer, "/");
    return pieces.size() >= 2 ? pieces[1] : std::string_view();
}

}  // namespace

int CheckReferrer(const CgiRequest& request, const Settings& settings) {
    if (settings.allowedReferrers.empty()) {
        return 1;
    }
    const std::string referrer = platform::CutText(request.GetEnvValue("HTTP_REFERER"), kMaxReferrerText);
    // Once referrers are configured, a request without the header is refused.
    if (referrer.empty()) {
        return 0;
    }
    const std::string allowed = platform::CutText(settings.allowedReferrers, kMaxReferrerText);
    // The pieces are views into the cut copy, which must stay alive through the loop.
    const auto hosts = SplitItems(allowed, kListSeparators);
    // A setting made up of separators alone counts as not configured.
    if (hosts.empty()) {
        return 1;
    }
    const std::string_view host = ReferrerHost(referrer);
    for (std::string_view allowedHost : hosts) {
        if (platform::EqualsIgnoreCase(allowedHost, host)) {
            return 1;
        }
    }
    return 0;
}
