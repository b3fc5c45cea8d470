#include "formgate/mail/message/header_file.h"

#include "formgate/base/text.h"
#include "formgate/base/unique_file.h"
#include "platform/ascii.h"

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kLineEnd = "\r\n";

// The value that follows a name: up to the line end, without its leading blanks.
std::string_view ValueOf(std::string_view rest) {
    return TrimStart(rest.substr(0, rest.find_first_of(kLineEnd)), kBlanks);
}

}  // namespace

bool StartsLine(const HeaderFile& header, std::size_t index) {
    return index == 0 || header.pieces[index - 1].ends_with('\n');
}

HeaderFile ReadHeaderFile(std::FILE* file) {
    HeaderFile header;
    header.opened = file != nullptr;
    std::string piece;
    while (header.opened && ReadLinePiece(file, kMaxHeaderFileLine, piece)) header.pieces.push_back(piece);
    return header;
}

HeaderFile ReadHeaderFile(const std::string& path) {
    UniqueFile file = OpenFile(path, "r");
    return ReadHeaderFile(file.get());
}

int FindHeaderValue(const HeaderFile& header, std::string_view name, std::string& value) {
    for (std::size_t i = 0; i < header.pieces.size(); ++i) {
        if (!StartsLine(header, i)) continue;
        const std::string& line = header.pieces[i];
        Tokenizer tokens(line, "\r\n: ");
        std::string_view lineName;
        if (!tokens.Next(lineName) || !platform::EqualsIgnoreCase(lineName, name)) continue;
        std::string_view rest = TrimStart(tokens.Rest(), kLineEnd);
        if (rest.empty()) continue;
        value = ValueOf(rest);
        return 1;
    }
    return 0;
}

bool ParseHeaderLine(std::string_view piece, std::string& name, std::string& value) {
    Tokenizer tokens(piece, ": \r\n");
    std::string_view lineName;
    if (!tokens.Next(lineName)) return false;
    name = lineName;
    value = ValueOf(tokens.Rest());
    return true;
}

bool IsRecipientHeader(std::string_view name) {
    for (std::string_view recipientName : {"Hidden-To", "CC", "BCC", "TO"}) {
        if (platform::EqualsIgnoreCase(name, recipientName)) return true;
    }
    return false;
}
