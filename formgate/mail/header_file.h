// The header file of a message: one "name: value" (or "name value") line per header, names
// compared without regard to letter case. These readers see text that came from outside; they
// never hold more than one piece of kMaxHeaderFileLine characters of a line. A longer line gives
// its name and value from its first piece; its further pieces belong to that line and are never
// read as lines of their own. Recipient values become a recipient list file, one address a line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "formgate/mail/smtp_command.h"

struct MailJob;

inline constexpr std::size_t kMaxHeaderFileLine = kMaxLineText;

// The value of the first line named `name` in the job's header file whose rest holds more than
// the line end. 1 found, 0 not found or no file.
int FindHeaderValue(const MailJob& job, std::string_view name, std::string& value);

// The name and value of one line (or first piece of one); false when it has no name.
bool ParseHeaderLine(std::string_view line, std::string& name, std::string& value);

// Reads the header file line by line.
class HeaderLineReader {
public:
    explicit HeaderLineReader(std::FILE* headerFile) : file_(headerFile) {}
    // The next line that has a name; false at the end of the file. Lines without a name (empty,
    // for one) are passed over, so none can end a message header; so is what is left of the line
    // before, when NextPiece did not take it.
    bool Next(std::string& name, std::string& value);
    // The next piece of the current line beyond its first, without the line end; false once the
    // line has ended.
    bool NextPiece(std::string& piece);

private:
    std::FILE* file_;
    bool lineOpen_ = false;  // the last piece read did not end its line
};

// HeaderLineReader::Next on a header file of which only whole lines are wanted.
bool ReadHeaderLine(std::FILE* headerFile, std::string& name, std::string& value);

// Writes each address of a recipient value (RecipientAddresses) as one line. The number of
// addresses written.
int WriteAddressList(std::FILE* recipientList, std::string_view value);

// Whether a header name names envelope recipients (TO, CC, BCC, Hidden-To in any letter case).
bool IsRecipientHeader(std::string_view name);
