// Every parser of mail addresses, in one place: the envelope sender of a header value, the
// addresses of a recipient header value (the recipient list file's lines), the RCPT TO address of
// one list line, and the recipient allow-list that judges a form's RECIPIENT.
//
// Why the allow-list covers every address the envelope can produce from a form: a form's
// RECIPIENT reaches RCPT TO only as the To line that ComposeRecipientLine makes. That line is at
// most kMaxHeaderLine characters and holds no line end, so the header file reader gives it back
// as one line (its limit is no smaller, see address.cpp), and no other line of the composed header
// is a recipient header. The envelope then splits its value with RecipientAddresses into the list
// file, and SendRecipients reads each list line in pieces of kMaxRecipientLine characters and names
// RecipientOfListLine of each piece. RecipientsAllowed runs exactly this chain (EnvelopeRecipients)
// on the composed line and allows the request only when every resulting address is allowed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The envelope sender when neither the header file nor the job names one.
inline constexpr const char* kFallbackSender = "formgate@localhost";

// A recipient list line is read in pieces of at most this many characters.
inline constexpr std::size_t kMaxRecipientLine = 999;

// The sender a header value gives (RFC 5322): the text of its angle address, the first '<'
// outside quoted strings and comments up to its '>' (the text from the '<' on when none closes
// it), else the value without its comments and outer blanks; the job's sender or the fallback
// when that is empty. A display name never gives the address, whatever brackets it holds. A
// control character (a tab, say) ends the value as a blank ends an address, so no parameter can
// follow the address into MAIL FROM.
std::string ChooseSender(std::string_view headerValue, std::string_view jobSender);

// The addresses of a recipient header value: pieces separated by ';' or ','; "text <address>"
// gives the address, a '>' only before the '<' gives none, else the piece without white space.
std::vector<std::string_view> RecipientAddresses(std::string_view value);

// Writes each address of a recipient value (RecipientAddresses) as one line of the recipient list
// file. The number of addresses written.
int WriteAddressList(std::FILE* recipientList, std::string_view value);

// The RCPT TO address of a recipient list line (or piece of one): of its tokens between line
// ends, '<', '>', '"', ':' and blanks, the first with an at sign, else the last. False: no token.
bool RecipientOfListLine(std::string_view line, std::string& recipient);

// Every RCPT TO address that a recipient header value gives once written to the list file and
// read back as SendRecipients reads it.
std::vector<std::string> EnvelopeRecipients(std::string_view value);

// The allow-list: the fallback recipient (the default recipient, else "webmaster": its items and
// the addresses the envelope makes of it), the addresses of AllowedRecipients and its "@domain"
// entries; letter case does not count, a surrounding <...> is removed.
class RecipientAllowList {
public:
    RecipientAllowList(std::string_view defaultRecipient, std::string_view allowedRecipients);
    bool Allows(std::string_view address) const;
    // Allows also the recipients of a value the owner wrote (an alias's addresses): its items and
    // the addresses the envelope makes of it.
    void AllowOwnersRecipients(std::string_view value);

private:
    std::vector<std::string> entries_;
};

// Whether a form may mail to its RECIPIENT value: every item of it, and every address the
// envelope makes of the To line composed from it, is allowed.
bool RecipientsAllowed(const RecipientAllowList& allowList, std::string_view recipients);
