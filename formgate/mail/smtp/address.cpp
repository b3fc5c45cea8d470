#include "formgate/mail/smtp/address.h"

#include <algorithm>

#include "formgate/base/text.h"
#include "formgate/mail/message/header_file.h"
#include "formgate/mail/message/mail_header.h"
#include "platform/ascii.h"
#include "platform/text_limit.h"

// A composed header line comes back from the header file as one line, never as two.
static_assert(kMaxHeaderLine <= kMaxHeaderFileLine);

namespace {

std::string_view Unbracketed(std::string_view address) {
    if (address.size() >= 2 && address.front() == '<' && address.back() == '>') {
        return address.substr(1, address.size() - 2);
    }
    return address;
}

}  // namespace

namespace {

// Where the quoted string or comment that begins at `at` ends (just past it, or the value's end);
// a backslash takes the next character as it is, and comments nest.
std::size_t SkipQuotedOrComment(std::string_view value, std::size_t at) {
    const bool quoted = value[at] == '"';
    int depth = 0;
    for (std::size_t i = at; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\') {
            ++i;
        } else if (quoted ? c == '"' && i > at : c == ')') {
            if (quoted || --depth == 0) return i + 1;
        } else if (!quoted && c == '(') {
            ++depth;
        }
    }
    return value.size();
}

// Where the angle address that opens at `open` closes: its '>' outside quoted strings, or npos.
std::size_t AngleAddressEnd(std::string_view value, std::size_t open) {
    for (std::size_t i = open + 1; i < value.size();) {
        if (value[i] == '>') return i;
        i = value[i] == '"' ? SkipQuotedOrComment(value, i) : i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string ChooseSender(std::string_view headerValue, std::string_view jobSender) {
    headerValue = headerValue.substr(0, std::find_if(headerValue.begin(), headerValue.end(), platform::IsControl) -
                                            headerValue.begin());
    // Outside quoted strings and comments, the first '<' opens the address; the display name
    // before it, quoted or not, never gives one. Without an angle address the value is the
    // address itself, its comments left out.
    std::string bare;
    for (std::size_t i = 0; i < headerValue.size();) {
        char c = headerValue[i];
        if (c == '<') {
            std::size_t close = AngleAddressEnd(headerValue, i);
            if (close == std::string_view::npos) return std::string(headerValue.substr(i));
            return std::string(headerValue.substr(i + 1, close - i - 1));
        }
        std::size_t next = c == '"' || c == '(' ? SkipQuotedOrComment(headerValue, i) : i + 1;
        if (c != '(') bare += headerValue.substr(i, next - i);
        i = next;
    }
    std::string_view address = Trim(bare, " ");
    if (!address.empty()) return std::string(address);
    if (!jobSender.empty()) return std::string(jobSender);
    return kFallbackSender;
}

std::vector<std::string_view> RecipientAddresses(std::string_view value) {
    std::vector<std::string_view> addresses;
    Tokenizer pieces(value, ";,");
    std::string_view piece;
    while (pieces.Next(piece)) {
        std::string_view address;
        std::size_t open = piece.find('<');
        std::size_t close = open == std::string_view::npos ? open : piece.find('>', open + 1);
        if (close != std::string_view::npos) {
            address = piece.substr(open + 1, close - open - 1);
        } else if (open != std::string_view::npos && piece.find('>') != std::string_view::npos) {
            continue;  // a '>' only before the '<': no address can be told from it
        } else {
            address = Trim(piece, " \t\r\n\f\v");
        }
        if (!address.empty()) addresses.push_back(address);
    }
    return addresses;
}

int WriteAddressList(std::FILE* recipientList, std::string_view value) {
    int written = 0;
    for (std::string_view address : RecipientAddresses(value)) {
        std::fprintf(recipientList, "%.*s\n", static_cast<int>(address.size()), address.data());
        ++written;
    }
    return written;
}

bool RecipientOfListLine(std::string_view line, std::string& recipient) {
    Tokenizer tokens(line, "\n\r<>\": ");
    std::string_view token;
    bool any = false;
    while (tokens.Next(token)) {
        recipient = token;
        if (token.find('@') != std::string_view::npos) return true;
        any = true;
    }
    return any;
}

std::vector<std::string> EnvelopeRecipients(std::string_view value) {
    std::vector<std::string> recipients;
    for (std::string_view address : RecipientAddresses(value)) {
        // The list line as WriteAddressList writes it, in the pieces SendRecipients reads.
        std::string line = std::string(address) + "\n";
        for (std::size_t start = 0; start < line.size(); start += kMaxRecipientLine) {
            std::string recipient;
            if (RecipientOfListLine(std::string_view(line).substr(start, kMaxRecipientLine), recipient)) {
                recipients.push_back(std::move(recipient));
            }
        }
    }
    return recipients;
}

RecipientAllowList::RecipientAllowList(std::string_view defaultRecipient, std::string_view allowedRecipients) {
    AllowOwnersRecipients(defaultRecipient.empty() ? "webmaster" : defaultRecipient);
    std::vector<std::string_view> configured = SplitItems(allowedRecipients, kListSeparators);
    // A value that fills the whole profile buffer may have been cut inside its last entry, and a
    // cut "@domain" would name another domain.
    if (allowedRecipients.size() >= platform::kMaxPath && !configured.empty()) configured.pop_back();
    entries_.insert(entries_.end(), configured.begin(), configured.end());
}

void RecipientAllowList::AllowOwnersRecipients(std::string_view value) {
    for (std::string_view item : SplitItems(value, kAddressSeparators)) {
        if (!Unbracketed(item).empty()) entries_.emplace_back(Unbracketed(item));
    }
    // What the owner named is allowed as the envelope will name it, too.
    std::string name;
    std::string envelopeValue;
    if (ParseHeaderLine(ComposeRecipientLine(value), name, envelopeValue)) {
        for (std::string& address : EnvelopeRecipients(envelopeValue)) entries_.push_back(std::move(address));
    }
}

bool RecipientAllowList::Allows(std::string_view item) const {
    const std::string_view address = Unbracketed(item);
    const std::size_t at = address.find('@');
    const bool oneAt = at != std::string_view::npos && address.find('@', at + 1) == std::string_view::npos;
    for (const std::string& entry : entries_) {
        const bool domainEntry = entry.front() == '@';
        if (domainEntry ? oneAt && platform::EqualsIgnoreCase(address.substr(at), entry)
                        : platform::EqualsIgnoreCase(address, entry)) {
            return true;
        }
    }
    return false;
}

bool RecipientsAllowed(const RecipientAllowList& allowList, std::string_view recipients) {
    for (std::string_view item : SplitItems(recipients, kAddressSeparators)) {
        if (!allowList.Allows(item)) return false;
    }
    // The header file's To line, read back as the envelope reads it.
    std::string name;
    std::string value;
    if (!ParseHeaderLine(ComposeRecipientLine(recipients), name, value) || !IsRecipientHeader(name)) return true;
    for (const std::string& address : EnvelopeRecipients(value)) {
        if (!allowList.Allows(address)) return false;
    }
    return true;
}
