// The webhook URLs of the settings, and the part of a URL that the log and the queue may show:
// its host (and port). A chat service's URL carries its secret token in the path, so no log
// line, listing or page shows more of it than the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Settings;

// Webhook's URLs in their order (blanks, tabs and commas separate them). When the value filled
// its whole limit, the last URL may have been cut and is left out.
std::vector<std::string> WebhookUrls(const Settings& settings);

// "host" or "host:port" of the URL, without a user name or password; the whole text when it is
// no URL with "//".
std::string UrlHost(std::string_view url);
