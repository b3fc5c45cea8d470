#include "formgate/flow/recipient_check.h"

#include "formgate/mail/address.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"

int CheckRecipients(const CgiRequest& request, const Settings& settings) {
    const RecipientAllowList allowList(settings.defaultRecipient, settings.allowedRecipients);
    return RecipientsAllowed(allowList, request.GetFormValue("RECIPIENT")) ? 1 : 0;
}
