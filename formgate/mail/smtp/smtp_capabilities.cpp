#include "formgate/mail/smtp/smtp_capabilities.h"

#include <string_view>

#include "formgate/base/text.h"
#include "platform/ascii.h"

namespace {

void NoteExtension(std::string_view text, SmtpCapabilities& capabilities) {
    Tokenizer words(text, " =");
    std::string_view keyword;
    if (!words.Next(keyword)) return;
    if (platform::EqualsIgnoreCase(keyword, "STARTTLS")) capabilities.startTls = true;
    if (!platform::EqualsIgnoreCase(keyword, "AUTH")) return;
    for (std::string_view mechanism; words.Next(mechanism);) {
        if (platform::EqualsIgnoreCase(mechanism, "PLAIN")) capabilities.authPlain = true;
        if (platform::EqualsIgnoreCase(mechanism, "LOGIN")) capabilities.authLogin = true;
    }
}

}  // namespace

SmtpCapabilities ParseEhloReply(const std::vector<std::string>& lines) {
    SmtpCapabilities capabilities;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.size() < 4 || !line.starts_with("250") || (line[3] != '-' && line[3] != ' ')) continue;
        std::string_view text = Trim(line.substr(4), " \r\n");
        if (text.empty()) continue;
        NoteExtension(text, capabilities);
        capabilities.extensions.emplace_back(text);
    }
    return capabilities;
}

std::string ExtensionList(const SmtpCapabilities& capabilities) {
    std::string list;
    for (const std::string& extension : capabilities.extensions) {
        if (!list.empty()) list += ", ";
        list += extension;
    }
    return list;
}
