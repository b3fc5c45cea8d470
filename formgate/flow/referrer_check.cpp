/*
 * Decides whether the page that sent a form lies on an allowed host, and explains a refusal in the
 * log. CheckReferrer compares the host of the Referer header with the entries of the setting.
 * LogRefusedReferrer does not judge again, so it belongs after a refusal; both read the header
 * through Referrer and so see the same shortened text.
 */
#include "formgate/flow/referrer_check.h"

#include <string>

#include "formgate/base/log_file.h"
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

// The host without the default port of the referrer's scheme (80 for http, 443 for https), which
// a browser may or may not write.
std::string_view WithoutDefaultPort(std::string_view host, std::string_view referrer) {
    const std::string_view scheme = referrer.substr(0, referrer.find(':'));
    const std::string_view port = platform::EqualsIgnoreCase(scheme, "http")    ? ":80"
                                  : platform::EqualsIgnoreCase(scheme, "https") ? ":443"
                                                                                : "";
    // For an http referrer "example.com:80" becomes "example.com"; for an https one it keeps its
    // port.
    if (!port.empty() && host.ends_with(port)) host.remove_suffix(port.size());
    return host;
}

std::string Referrer(const CgiRequest& request) {
    return platform::CutText(request.GetEnvValue("HTTP_REFERER"), kMaxReferrerText);
}

}  // namespace

int CheckReferrer(const CgiRequest& request, const Settings& settings) {
    if (settings.allowedReferrers.empty()) {
        return 1;
    }
    const std::string referrer = Referrer(request);
    // Once hosts are configured, a request without a referrer is refused.
    if (referrer.empty()) {
        return 0;
    }
    const std::string allowed = platform::CutText(settings.allowedReferrers, kMaxReferrerText);
    const auto hosts = SplitItems(allowed, kListSeparators);
    // A setting of nothing but separators names no host and counts as unset.
    if (hosts.empty()) {
        return 1;
    }
    const std::string_view host = WithoutDefaultPort(ReferrerHost(referrer), referrer);
    for (std::string_view allowedHost : hosts) {
        if (platform::EqualsIgnoreCase(WithoutDefaultPort(allowedHost, referrer), host)) {
            return 1;
        }
    }
    return 0;
}

void LogRefusedReferrer(const CgiRequest& request, const MailJob& job) {
    const std::string referrer = Referrer(request);
    if (referrer.empty()) {
        WriteLog(job, kLogFailure, "Referrer refused: the request sent none, and with Referers set one is required.\n");
        return;
    }
    // Copied because the view ends inside the referrer, while %s needs a terminated text. The port
    // stays as it was sent, default or not.
    const std::string host(ReferrerHost(referrer));
    WriteLog(job, kLogFailure,
             "Referrer refused: %s (host %s) is not in Referers; add the host, with :port when the pages use "
             "one, if its pages may post.\n",
             referrer.c_str(), host.c_str());
}
