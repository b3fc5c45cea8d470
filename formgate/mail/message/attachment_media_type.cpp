#include "formgate/mail/message/attachment_media_type.h"

#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "platform/ascii.h"

namespace {

// RFC 2045's token: printable ASCII without blanks and tspecials.
bool IsToken(std::string_view text) {
    static constexpr std::string_view kSpecials = "()<>@,;:\\\"/[]?=";
    if (text.empty()) return false;
    for (char c : text) {
        if (c <= ' ' || c >= 127 || kSpecials.find(c) != std::string_view::npos) return false;
    }
    return true;
}

// The declared type up to its parameters, lower case, when it is token/token and says something.
std::string SpecificDeclaredType(std::string_view declared) {
    std::string_view type = declared.substr(0, declared.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    const std::size_t slash = type.find('/');
    if (slash == std::string_view::npos || !IsToken(type.substr(0, slash)) || !IsToken(type.substr(slash + 1))) return {};
    std::string lower = platform::AsciiLower(type);
    if (lower == kUnknownMediaType || lower.starts_with("multipart/") || lower.starts_with("message/")) return {};
    return lower;
}

}  // namespace

// Whole lines through the C library's stream: the C++ streams would link their locale machinery
// into every request for the few that mail an attachment.
std::string MediaTypeOfExtension(std::string_view extension, const char* mimeTypesPath) {
    if (extension.empty()) return {};
    UniqueFile in = OpenFile(mimeTypesPath, "r");
    if (!in) return {};
    constexpr std::size_t kPiece = 4096;
    std::string line;
    std::string piece;
    while (ReadLinePiece(in.get(), kPiece, piece)) {
        line += piece;
        if (line.back() != '\n' && piece.size() == kPiece) continue;
        Tokenizer words(std::string_view(line).substr(0, line.find('#')), kWhiteSpace);
        std::string_view type;
        std::string_view word;
        if (words.Next(type)) {
            while (words.Next(word)) {
                if (platform::EqualsIgnoreCase(word, extension)) return SpecificDeclaredType(type);
            }
        }
        line.clear();
    }
    return {};
}

std::string AttachmentMediaType(std::string_view declared, std::string_view name, const char* mimeTypesPath) {
    std::string type = SpecificDeclaredType(declared);
    if (type.empty()) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos) type = MediaTypeOfExtension(name.substr(dot + 1), mimeTypesPath);
    }
    return type.empty() ? kUnknownMediaType : type;
}
