// The header file of a message: one "name: value" (or "name value") line per header, names
// compared without regard to letter case. It is read once per send (ReadHeaderFile) as pieces of
// at most kMaxHeaderFileLine characters, a longer line reading as several; formgate writes it, so
// it is a few lines. The readers see text that came from outside. Recipient values become a
// recipient list file, one address per line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxHeaderFileLine = 1999;

struct HeaderFile {
    bool opened = false;
    std::vector<std::string> pieces;  // each line with its line end, or a piece of a longer one
};

// The whole file; not opened when it cannot be read.
HeaderFile ReadHeaderFile(const std::string& path);
HeaderFile ReadHeaderFile(std::FILE* file);

// The value of the first line named `name` whose rest holds more than the line end. 1 found,
// 0 not found or no file.
int FindHeaderValue(const HeaderFile& header, std::string_view name, std::string& value);

// The name and value of a piece; false for a piece without a name (empty, or the line end left
// over from a cut line), which is passed over, so none can end a message header.
bool ParseHeaderLine(std::string_view piece, std::string& name, std::string& value);

// Writes each address of a recipient value (pieces separated by ';' or ','; "text <address>"
// gives the address) as one line. The number of addresses written.
int WriteAddressList(std::FILE* recipientList, std::string_view value);

// Whether a header name names envelope recipients (TO, CC, BCC, Hidden-To in any letter case).
bool IsRecipientHeader(std::string_view name);
