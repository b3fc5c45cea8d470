#include "formgate/flow/recipient_check.h"

#include <algorithm>
#include <string>

#include "formgate/base/text.h"
#include "formgate/mail/message/mail_header.h"
#include "formgate/mail/smtp/address.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

int CheckRecipients(const CgiRequest& request, const Settings& settings) {
    // A form section's RECIPIENT is the owner's word, not the page's.
    if (request.IsOwnerFormValue("RECIPIENT")) return 1;
    const std::string recipients = request.GetFormValue("RECIPIENT");
    const std::vector<std::string_view> items = SplitItems(recipients, kAddressSeparators);
    if (settings.maxRecipients > 0 && items.size() > static_cast<std::size_t>(settings.maxRecipients)) return 0;
    const bool onlyAliases = platform::EqualsIgnoreCase(settings.recipientsOnlyAliases, "on");
    const std::string fallback = settings.defaultRecipient.empty() ? "webmaster" : settings.defaultRecipient;
    const std::vector<std::string_view> fallbackItems = SplitItems(fallback, kAddressSeparators);
    // What the page names itself is judged by the settings' list; the mail may also go to the
    // addresses of the aliases it names.
    const RecipientAllowList pageList(settings.defaultRecipient, settings.allowedRecipients);
    RecipientAllowList sendList = pageList;
    for (std::string_view item : items) {
        if (const RecipientAlias* alias = FindAlias(settings.aliases, item)) {
            sendList.AllowOwnersRecipients(alias->addresses);
            continue;
        }
        const bool isFallback = std::any_of(fallbackItems.begin(), fallbackItems.end(),
                                            [item](std::string_view own) { return platform::EqualsIgnoreCase(own, item); });
        if ((onlyAliases && !isFallback) || !pageList.Allows(item)) return 0;
    }
    return RecipientsAllowed(sendList, ResolveAliases(recipients, settings.aliases)) ? 1 : 0;
}
