#include "formgate/mail/mail_header.h"

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "platform/text_limit.h"

std::string ComposeRecipientLine(std::string_view recipients) {
    std::string line(kRecipientLinePrefix);
    const char* separator = "";
    for (std::string_view item : SplitItems(recipients, kAddressSeparators)) {
        line += separator;
        line += item;
        separator = ", ";
    }
    return platform::CutText(line, kMaxHeaderLine);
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
    for (char& c : subject) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }

    return platform::CutText(from, kMaxHeaderLine) + "\n" +
           ComposeRecipientLine(request.GetFormValue(recipientName)) + "\n" +
           platform::CutText(subject, kMaxHeaderLine) + "\n";
}
