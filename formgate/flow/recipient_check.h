// The recipient allow-list, which keeps formgate from mailing whomever a form names. Every
// address of RECIPIENT, and every RCPT TO address the envelope makes of the To line composed
// from it, must be the fallback recipient (DefaultRecipient, else "webmaster"), an address of
// AllowedRecipients or at one of its "@domain" entries (mail/smtp/address.h judges them all). An
// item that is an alias of [Recipients] stands for its addresses, which are allowed; with
// RecipientsOnlyAliases=on every other item but the fallback recipient is refused. With
// MaxRecipients above 0, RECIPIENT may name at most that many items (an alias counts as one). A
// RECIPIENT that a form's section set is the owner's and passes.
#pragma once

#include <string_view>

class CgiRequest;
struct Settings;

inline constexpr const char* kRecipientRefusedMessage = "This request names a recipient that is not allowed.";

// 1 when every recipient is allowed, else 0.
int CheckRecipients(const CgiRequest& request, const Settings& settings);
