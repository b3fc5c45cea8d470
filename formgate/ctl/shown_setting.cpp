#include "formgate/ctl/shown_setting.h"

#include "formgate/base/text.h"
#include "formgate/store/store_target.h"
#include "formgate/webhook/webhook_urls.h"
#include "platform/ascii.h"

namespace {

// "https://host/..." for each URL, in the order given; a value that is no URL is not shown either.
std::string ShownWebhooks(const std::string& value) {
    std::string shown;
    for (std::string_view url : SplitItems(value, " \t,")) {
        const std::size_t scheme = url.find("://");
        if (!shown.empty()) shown += ' ';
        shown += scheme == std::string_view::npos ? std::string("(not a URL)")
                                                  : std::string(url.substr(0, scheme + 3)) + UrlHost(url) + "/...";
    }
    return shown;
}

}  // namespace

std::string ShownSettingValue(std::string_view key, const std::string& value) {
    if (platform::EqualsIgnoreCase(key, "Store")) return ShownStoreSetting(value);
    if (platform::EqualsIgnoreCase(key, "Webhook")) return ShownWebhooks(value);
    return value;
}
