#include "formgate/mail/message/mail_header.h"

#include "formgate/base/text.h"
#include "formgate/mail/message/mail_date.h"
#include "formgate/mail/message/message_id.h"
#include "formgate/mail/message/site_sender.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/host_name.h"
#include "platform/utf8_cut.h"

namespace {

std::string CutLine(std::string_view line) { return std::string(platform::CutAtCharacter(line, kMaxHeaderLine)); }

}  // namespace

namespace {

// The sender's separators: those of every address list, and each control character, which ends
// the address as a blank does, so no parameter can follow it into MAIL FROM.
constexpr char kSenderSeparatorBytes[] =
    "\r\n ,;^\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
    "\x1A\x1B\x1C\x1D\x1E\x1F\x7F";
constexpr std::string_view kSenderSeparators(kSenderSeparatorBytes, sizeof kSenderSeparatorBytes);  // and NUL

}  // namespace

std::string ComposeRecipientLine(std::string_view recipients) {
    std::string line(kRecipientLinePrefix);
    const char* separator = "";
    for (std::string_view item : SplitItems(recipients, kAddressSeparators)) {
        line += separator;
        line += item;
        separator = ", ";
    }
    return CutLine(line);
}

std::string ResolveAliases(std::string_view recipients, const std::vector<RecipientAlias>& aliases) {
    std::string resolved;
    bool anyAlias = false;
    for (std::string_view item : SplitItems(recipients, kAddressSeparators)) {
        const RecipientAlias* alias = FindAlias(aliases, item);
        anyAlias = anyAlias || alias != nullptr;
        for (std::string_view address : SplitItems(alias != nullptr ? std::string_view(alias->addresses) : item,
                                                   kAddressSeparators)) {
            resolved += (resolved.empty() ? "" : ", ") + std::string(address);
        }
    }
    return anyAlias ? resolved : std::string(recipients);
}

std::string ComposeMailHeader(std::string_view sender, std::string_view recipients, std::string_view subject) {
    std::string from = "From: ";
    const auto senderItems = SplitItems(sender, kSenderSeparators);
    if (!senderItems.empty()) {
        from += senderItems.front();
    }

    std::string subjectLine = "Subject: " + std::string(subject);
    for (char& c : subjectLine) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }

    return CutLine(from) + "\n" + ComposeRecipientLine(recipients) + "\n" + CutLine(subjectLine) + "\n";
}

std::string FormMessageId(const Settings& settings) {
    return MakeMessageId(MessageIdDomain(settings.mailFrom, platform::FullyQualifiedHostName()));
}

std::string ComposeMessageHeader(const CgiRequest& request, const Settings& settings, std::time_t now,
                                 std::string_view messageId) {
    std::string header = "Date: " + FormatMailDate(now) + "\nMessage-ID: " + std::string(messageId) + "\n";
    std::string lines = ComposeMailHeader(request.GetFormValue("EMAIL"),
                                          ResolveAliases(request.GetFormValue("RECIPIENT"), settings.aliases),
                                          request.GetFormValue("SUBJECT"));
    if (settings.mailFrom.empty()) return header + lines;
    std::string visitorName = settings.mailFromName.empty() ? std::string() : request.GetFormValue(settings.mailFromName);
    return header + ComposeSiteSenderLines(settings.mailFrom, visitorName, request.GetFormValue("EMAIL")) +
           lines.substr(lines.find('\n') + 1);  // the visitor's From line gives way
}
