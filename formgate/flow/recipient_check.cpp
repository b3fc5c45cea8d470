#include "formgate/flow/recipient_check.h"

#include <string>

#include "formgate/base/text.h"
#include "formgate/mail/smtp/address.h"
#include "formgate/mail/message/mail_header.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

int CheckRecipients(const CgiRequest& request, const Settings& settings) {
    const std::string recipients = request.GetFormValue("RECIPIENT");
    if (settings.maxRecipients > 0 &&
        SplitItems(recipients, kAddressSeparators).size() > static_cast<std::size_t>(settings.maxRecipients)) {
        return 0;
    }
    const RecipientAllowList allowList(settings.defaultRecipient, settings.allowedRecipients);
    return RecipientsAllowed(allowList, recipients) ? 1 : 0;
}
