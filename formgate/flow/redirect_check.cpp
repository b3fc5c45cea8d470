#include "formgate/flow/redirect_check.h"

#include <algorithm>
#include <string>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

// The URL as a browser parses it: C0 controls and blanks trimmed at the start, tabs and line
// ends dropped anywhere, backslashes taken as slashes.
std::string BrowserForm(std::string_view url) {
    std::string form;
    bool leading = true;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (leading && byte <= 0x20) continue;
        leading = false;
        if (c == '\t' || c == '\r' || c == '\n') continue;
        form += c == '\\' ? '/' : c;
    }
    return form;
}

// The host of an authority ("user@host:port"), brackets of an IPv6 literal kept.
std::string_view AuthorityHost(std::string_view authority) {
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

bool IsSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// The length of the URL's scheme (before its ':'), or 0 when it has none.
std::size_t SchemeLength(std::string_view url) {
    std::size_t i = 0;
    while (i < url.size() && IsSchemeCharacter(url[i], i == 0)) ++i;
    return i > 0 && i < url.size() && url[i] == ':' ? i : 0;
}

}  // namespace

bool RedirectAllowed(std::string_view url, std::string_view allowedHosts) {
    const std::string form = BrowserForm(url);
    std::string_view rest = form;
    const std::size_t scheme = SchemeLength(rest);
    if (scheme != 0) {
        const std::string_view name = rest.substr(0, scheme);
        if (!platform::EqualsIgnoreCase(name, "http") && !platform::EqualsIgnoreCase(name, "https")) return false;
        rest.remove_prefix(scheme + 1);
        // For http and https a browser skips any number of slashes before the host, even none.
        rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
    } else if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));  // "///host" too
    } else {
        return true;  // a path on the same site
    }
    const std::string_view host = AuthorityHost(rest.substr(0, rest.find_first_of("/?#")));
    for (std::string_view allowed : SplitItems(allowedHosts, kListSeparators)) {
        if (!host.empty() && platform::EqualsIgnoreCase(host, allowed)) return true;
    }
    return false;
}

int CheckRedirects(const CgiRequest& request, const Settings& settings) {
    if (SplitItems(settings.allowedRedirects, kListSeparators).empty()) return 1;
    const bool redirectUsed = request.HasFormValue("REDIRECT") && !request.HasFormValue("TEMPLATE_WEB");
    if (redirectUsed && !RedirectAllowed(request.GetFormValue("REDIRECT"), settings.allowedRedirects)) return 0;
    if (request.HasFormValue("REDIR_MISSING") &&
        !RedirectAllowed(request.GetFormValue("REDIR_MISSING"), settings.allowedRedirects)) {
        return 0;
    }
    return 1;
}
