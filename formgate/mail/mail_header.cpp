/*
 * Builds the message's header lines from form values and settings. ComposeMessageHeader puts the
 * date and message ID in front of the From, To and Subject lines of ComposeMailHeader, and swaps
 * the From line for the site's own sender when mailFrom is set. That swap relies on From being the
 * first line.
 */
#include "formgate/mail/mail_header.h"

#include "formgate/base/text.h"
#include "formgate/mail/mail_date.h"
#include "formgate/mail/message_id.h"
#include "formgate/mail/site_sender.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/host_name.h"
#include "platform/utf8_cut.h"

namespace {

// The limit covers the whole line, prefix included.
std::string CutLine(std::string_view line) { return std::string(platform::CutAtCharacter(line, kMaxHeaderLine)); }

}  // namespace

// Line breaks are among the separators, so they vanish in the split: "a;b\r\nc" gives "To: a, b,
// c". An empty value leaves the bare prefix.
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
    const auto senderItems = SplitItems(sender, kAddressSeparators);
    if (!senderItems.empty()) {
        from += senderItems.front();
    }

    std::string subject = "Subject: " + request.GetFormValue(subjectName);
    // Each character is replaced singly, so a CR LF pair becomes two blanks.
    for (char& c : subject) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }

    return CutLine(from) + "\n" + ComposeRecipientLine(request.GetFormValue(recipientName)) + "\n" + CutLine(subject) +
           "\n";
}

std::string ComposeMessageHeader(const CgiRequest& request, const Settings& settings, std::time_t now) {
    std::string header = "Date: " + FormatMailDate(now) + "\nMessage-ID: " +
                         MakeMessageId(MessageIdDomain(settings.mailFrom, platform::LocalHostName())) + "\n";
    std::string lines = ComposeMailHeader(request, "EMAIL", "RECIPIENT", "SUBJECT");
    // Without a site sender the visitor's From line stays.
    if (settings.mailFrom.empty()) return header + lines;
    std::string visitorName = settings.mailFromName.empty() ? std::string() : request.GetFormValue(settings.mailFromName);
    return header + ComposeSiteSenderLines(settings.mailFrom, visitorName, request.GetFormValue("EMAIL")) +
           lines.substr(lines.find('\n') + 1);  // the visitor's From line gives way
}
