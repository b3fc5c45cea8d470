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

std::string ComposeMailHeader(const CgiRequest& request, std::string_view senderName,
                              std::string_view recipientName, std::string_view subjectName) {
    std::string from = "From: ";
    const std::string sender = request.GetFormValue(senderName);
    const auto senderItems = SplitItems(sender, kSenderSeparators);
    if (!senderItems.empty()) {
        from += senderItems.front();
    }

    std::string subject = "Subject: " + request.GetFormValue(subjectName);
    for (char& c : subject) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }

    return CutLine(from) + "\n" + ComposeRecipientLine(request.GetFormValue(recipientName)) + "\n" + CutLine(subject) +
           "\n";
}

std::string FormMessageId(const Settings& settings) {
    return MakeMessageId(MessageIdDomain(settings.mailFrom, platform::LocalHostName()));
}

std::string ComposeMessageHeader(const CgiRequest& request, const Settings& settings, std::time_t now,
                                 std::string_view messageId) {
    std::string header = "Date: " + FormatMailDate(now) + "\nMessage-ID: " + std::string(messageId) + "\n";
    std::string lines = ComposeMailHeader(request, "EMAIL", "RECIPIENT", "SUBJECT");
    if (settings.mailFrom.empty()) return header + lines;
    std::string visitorName = settings.mailFromName.empty() ? std::string() : request.GetFormValue(settings.mailFromName);
    return header + ComposeSiteSenderLines(settings.mailFrom, visitorName, request.GetFormValue("EMAIL")) +
           lines.substr(lines.find('\n') + 1);  // the visitor's From line gives way
}
