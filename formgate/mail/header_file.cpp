/*
 * Reads names and values from a message's header file and writes recipient values out as address
 * lists. Lines come in pieces of limited length, so each reader tracks whether the last piece
 * ended its line; otherwise the tail of a long line could pass for a header of its own.
 * HeaderLineReader hands out the first piece through Next and the rest through NextPiece.
 */
#include "formgate/mail/header_file.h"

#include "formgate/mail/address.h"
#include "formgate/mail/mail_job.h"
#include "formgate/mail/mail_text.h"
#include "platform/ascii.h"

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnd = "\r\n";

// The value that follows a name: up to the line end, without its leading blanks.
std::string_view ValueOf(std::string_view rest) {
    return TrimStart(rest.substr(0, rest.find_first_of(kLineEnd)), kBlanks);
}

bool EndsLine(const std::string& piece) { return !piece.empty() && piece.back() == '\n'; }

}  // namespace

int FindHeaderValue(const MailJob& job, std::string_view name, std::string& value) {
    UniqueFile file = OpenFile(job.headerFile, "r");
    if (!file) return 0;
    std::string line;
    bool atLineStart = true;
    while (ReadLinePiece(file.get(), kMaxHeaderFileLine, line)) {
        bool lineStart = atLineStart;
        atLineStart = EndsLine(line);
        // This piece continues a long line, so its first word is no header name.
        if (!lineStart) continue;
        Tokenizer tokens(line, "\r\n: ");
        std::string_view lineName;
        if (!tokens.Next(lineName) || !platform::EqualsIgnoreCase(lineName, name)) continue;
        std::string_view rest = TrimStart(tokens.Rest(), kLineEnd);
        // "Name:" with nothing but a line end is passed over and the search goes on, while "Name:
        // " with a blank counts as found and gives an empty value.
        if (rest.empty()) continue;
        value = ValueOf(rest);
        return 1;
    }
    return 0;
}

// The first colon, blank or line end closes the name, so "Subject: Re: x" gives "Subject" and "Re:
// x", and later colons stay in the value.
bool ParseHeaderLine(std::string_view line, std::string& name, std::string& value) {
    Tokenizer tokens(line, ": \r\n");
    std::string_view lineName;
    if (!tokens.Next(lineName)) return false;
    name = lineName;
    value = ValueOf(tokens.Rest());
    return true;
}

bool HeaderLineReader::Next(std::string& name, std::string& value) {
    std::string piece;
    // Pieces of the previous line that the caller left unread are skipped first.
    while (NextPiece(piece)) {
    }
    while (ReadLinePiece(file_, kMaxHeaderFileLine, piece)) {
        lineOpen_ = !EndsLine(piece);
        if (ParseHeaderLine(piece, name, value)) return true;
        while (NextPiece(piece)) {
        }
    }
    return false;
}

bool HeaderLineReader::NextPiece(std::string& piece) {
    if (!lineOpen_) return false;
    if (!ReadLinePiece(file_, kMaxHeaderFileLine, piece)) {
        lineOpen_ = false;
        return false;
    }
    lineOpen_ = !EndsLine(piece);
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    // A final piece holding only the line end adds no text, so it reports the end at once.
    return !piece.empty() || lineOpen_;
}

bool ReadHeaderLine(std::FILE* headerFile, std::string& name, std::string& value) {
    HeaderLineReader reader(headerFile);
    if (!reader.Next(name, value)) return false;
    std::string piece;
    // The reader and its line state end with this call, so the rest of the line must be consumed
    // now, or the next call would parse it as a header.
    while (reader.NextPiece(piece)) {
    }
    return true;
}

int WriteAddressList(std::FILE* recipientList, std::string_view value) {
    int written = 0;
    for (std::string_view address : RecipientAddresses(value)) {
        std::fprintf(recipientList, "%.*s\n", static_cast<int>(address.size()), address.data());
        ++written;
    }
    return written;
}

bool IsRecipientHeader(std::string_view name) {
    for (std::string_view recipientName : {"Hidden-To", "CC", "BCC", "TO"}) {
        if (platform::EqualsIgnoreCase(name, recipientName)) return true;
    }
    return false;
}
