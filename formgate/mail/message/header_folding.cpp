#include "formgate/mail/message/header_folding.h"

#include <optional>
#include <vector>

#include "formgate/mail/message/encoded_word.h"
#include "platform/ascii.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The part of a value that may become encoded words, and what follows it unchanged.
struct EncodablePart {
    std::string text;    // the bytes to encode
    std::string suffix;  // " <address>" of a mailbox, else empty
    bool present = false;
};

// A quoted display name without its quotes and backslash escapes.
std::string Unquote(std::string_view phrase) {
    if (phrase.size() < 2 || phrase.front() != '"' || phrase.back() != '"') return std::string(phrase);
    std::string text;
    for (std::size_t i = 1; i + 1 < phrase.size(); ++i) {
        if (phrase[i] == '\\' && i + 2 < phrase.size()) ++i;
        text += phrase[i];
    }
    return text;
}

EncodablePart EncodablePartOf(std::string_view name, std::string_view value) {
    if (platform::EqualsIgnoreCase(name, "Subject")) return {std::string(value), "", true};
    bool mailbox = platform::EqualsIgnoreCase(name, "From") || platform::EqualsIgnoreCase(name, "Reply-To") ||
                   platform::EqualsIgnoreCase(name, "Sender");
    std::size_t open = value.rfind(" <");
    if (!mailbox || value.empty() || value.back() != '>' || open == std::string_view::npos || open == 0) return {};
    return {Unquote(value.substr(0, open)), std::string(value.substr(open)), true};
}

// The line cut before blanks that follow a non-blank, packed into lines of kFoldedLineLength
// where the pieces allow; nothing when a line would still exceed kMaxMessageLine.
std::optional<std::string> FoldAtBlanks(std::string_view line, std::size_t valueStart) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = valueStart + 1; i < line.size(); ++i) {
        if (IsBlank(line[i]) && !IsBlank(line[i - 1])) {
            pieces.push_back(line.substr(start, i - start));
            start = i;
        }
    }
    pieces.push_back(line.substr(start));
    std::string folded;
    std::string current;
    for (std::string_view piece : pieces) {
        bool onlyBlanks = piece.find_first_not_of(" \t") == std::string_view::npos;
        if (!current.empty() && !onlyBlanks && current.size() + piece.size() > kFoldedLineLength) {
            if (current.size() > kMaxMessageLine) return std::nullopt;
            folded += current + "\r\n";
            current.clear();
        }
        current += piece;
    }
    if (current.size() > kMaxMessageLine) return std::nullopt;
    return folded + current + "\r\n";
}

// The encodable part as encoded words, one per line after the first, then the suffix on the last
// line when it fits there.
std::string EncodedField(std::string_view name, const EncodablePart& part, std::string_view charset) {
    std::string line = std::string(name) + ": ";
    std::string field;
    std::size_t firstLimit = kFoldedLineLength > line.size() ? kFoldedLineLength - line.size() : 0;
    bool first = true;
    for (const std::string& word : EncodeWords(part.text, charset, firstLimit)) {
        if (!first) {
            field += line + "\r\n";
            line = " ";
        }
        line += word;
        first = false;
    }
    if (!part.suffix.empty() && line.size() + part.suffix.size() > kFoldedLineLength) {
        field += line + "\r\n";  // the suffix begins with its folding blank
        line.clear();
    }
    return field + line + part.suffix + "\r\n";
}

}  // namespace

std::string FoldHeaderField(std::string_view name, std::string_view value, std::string_view charset) {
    EncodablePart part = EncodablePartOf(name, value);
    if (part.present && !charset.empty() && NeedsEncodedWords(part.text)) return EncodedField(name, part, charset);
    std::string line = std::string(name) + ": " + std::string(value);
    if (line.size() <= kMaxMessageLine) return line + "\r\n";
    if (std::optional<std::string> folded = FoldAtBlanks(line, name.size() + 2)) return *folded;
    if (!part.present || part.text.empty()) return line + "\r\n";  // an address cannot be cut
    std::string_view wordCharset = !charset.empty() ? charset : HasEightBitByte(part.text) ? "unknown-8bit" : "us-ascii";
    return EncodedField(name, part, wordCharset);
}
