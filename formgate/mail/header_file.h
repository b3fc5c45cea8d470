// The header file of a message: one "name: value" (or "name value") line per header, names
// compared without regard to letter case. These readers see text that came from outside; they
// never hold more than one line of kMaxHeaderFileLine characters, and a longer line reads as
// several. Recipient values become a recipient list file, one address per line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

struct MailJob;

inline constexpr std::size_t kMaxHeaderFileLine = 1999;

// The value of the first line named `name` in the job's header file whose rest holds more than
// the line end. 1 found, 0 not found or no file.
int FindHeaderValue(const MailJob& job, std::string_view name, std::string& value);

// The next line that has a name; false at the end of the file. Lines without a name (empty, or
// the line end left over from a cut line) are passed over, so none can end a message header.
bool ReadHeaderLine(std::FILE* headerFile, std::string& name, std::string& value);

// Writes each address of a recipient value (pieces separated by ';' or ','; "text <address>"
// gives the address) as one line. The number of addresses written.
int WriteAddressList(std::FILE* recipientList, std::string_view value);

// Whether a header name names envelope recipients (TO, CC, BCC, Hidden-To in any letter case).
bool IsRecipientHeader(std::string_view name);
