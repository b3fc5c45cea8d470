#include "formgate/mail/message/site_sender.h"

#include <algorithm>

#include "formgate/mail/message/header_file.h"
#include "platform/utf8_cut.h"

namespace {

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// RFC 5322 atext, plus the blank that separates words, and any byte outside ASCII.
bool IsPhraseCharacter(unsigned char c) {
    if (c >= 0x80 || c == ' ') return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool IsPlausibleAddress(std::string_view address) {
    std::size_t at = address.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    return std::none_of(address.begin(), address.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return IsControl(byte) || byte == ' ' || std::string_view(",;<>()[]\"\\").find(c) != std::string_view::npos;
    });
}

std::string DisplayNamePhrase(std::string_view name) {
    std::string text;
    for (char c : name) text += IsControl(static_cast<unsigned char>(c)) ? ' ' : c;
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (std::all_of(text.begin(), text.end(), [](char c) { return IsPhraseCharacter(static_cast<unsigned char>(c)); })) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ComposeSiteSenderLines(std::string_view mailFrom, std::string_view visitorName,
                                   std::string_view visitorAddress) {
    const std::string suffix = " <" + std::string(mailFrom) + ">";
    const std::size_t room = kMaxHeaderFileLine - std::min(kMaxHeaderFileLine, suffix.size() + 6);  // "From: "
    // A name too long for the line is cut, between characters, until its phrase fits.
    std::size_t keep = visitorName.size();
    std::string phrase = DisplayNamePhrase(visitorName);
    while (phrase.size() > room) {
        keep = platform::Utf8CutLength(visitorName, keep - std::min(keep, phrase.size() - room));
        phrase = DisplayNamePhrase(visitorName.substr(0, keep));
    }
    std::string lines = phrase.empty() ? "From: " + std::string(mailFrom) + "\n" : "From: " + phrase + suffix + "\n";
    if (IsPlausibleAddress(visitorAddress)) lines += "Reply-To: " + std::string(visitorAddress) + "\n";
    return lines;
}
