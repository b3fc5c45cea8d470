/*
 * Splits the configured list into URLs and reduces a URL to the host that may be shown.
 */
#include "formgate/webhook/webhook_urls.h"

#include "formgate/base/text.h"
#include "formgate/request/settings.h"

std::vector<std::string> WebhookUrls(const Settings& settings) {
    std::vector<std::string> urls;
    for (std::string_view url : SplitItems(settings.webhooks, " \t,")) urls.emplace_back(url);
    if (settings.webhooks.size() >= kMaxWebhookList && !urls.empty()) urls.pop_back();
    return urls;
}

std::string UrlHost(std::string_view url) {
    std::size_t start = url.find("//");
    if (start == std::string_view::npos) return std::string(url);
    std::string_view rest = url.substr(start + 2);
    // The path is cut off before the search for "@", so an "@" in the path is not taken for the
    // end of a user name: u:p@host:81/a@b becomes u:p@host:81, then host:81.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    std::size_t at = rest.rfind('@');
    if (at != std::string_view::npos) rest = rest.substr(at + 1);
    return std::string(rest);
}
