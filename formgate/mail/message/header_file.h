// The header file of a message: one "name: value" (or "name value") line per header, names
// compared without regard to letter case. It is read once per send (ReadHeaderFile) as pieces of
// at most kMaxHeaderFileLine characters; formgate writes it, so it is a few lines. A longer line
// gives its name and value from its first piece; its further pieces belong to that line and are
// never read as lines of their own. The readers see text that came from outside. (The addresses
// of recipient values are formgate/mail/smtp/address.h's.)
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/mail/message/wire_text.h"

inline constexpr std::size_t kMaxHeaderFileLine = kMaxLineText;

struct HeaderFile {
    bool opened = false;
    std::vector<std::string> pieces;  // each line with its line end, or a piece of a longer one
};

// Whether piece `index` begins a line (rather than going on with a longer one).
bool StartsLine(const HeaderFile& header, std::size_t index);

// The whole file; not opened when it cannot be read.
HeaderFile ReadHeaderFile(const std::string& path);
HeaderFile ReadHeaderFile(std::FILE* file);

// The value of the first line named `name` whose rest holds more than the line end. 1 found,
// 0 not found or no file.
int FindHeaderValue(const HeaderFile& header, std::string_view name, std::string& value);

// The name and value of a piece; false for a piece without a name (empty, or the line end left
// over from a cut line), which is passed over, so none can end a message header.
bool ParseHeaderLine(std::string_view piece, std::string& name, std::string& value);

// Whether a header name names envelope recipients (TO, CC, BCC, Hidden-To in any letter case).
bool IsRecipientHeader(std::string_view name);
