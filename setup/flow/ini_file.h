// The initialisation file that setup leaves for formgate, and the temporary directory it makes
// sure of on the way. A new file holds section [Quillpost] with SMTP and DefaultRecipient; an
// existing one keeps every line (the owner's keys, the receipt counter) and only those two keys
// change. The file is replaced atomically and never written through a symbolic link.
#pragma once

#include <string>
#include <string_view>

#include "cabinet/posix/safe_path.h"

namespace setup {

// TMP, else TEMP, else "/tmp".
std::string TemporaryDirectory();

// True when the value holds a control character: a line break in it would add a key to the file.
bool HasControlCharacter(std::string_view value);

// The SMTP and DefaultRecipient values of an existing file ("" where absent), read as formgate
// reads them; both stay untouched when there is no such regular file.
void ReadIniSettings(const std::string& path, std::string& smtpServer, std::string& defaultRecipient);

// Sets the two values in the file `name` of the open directory, creating it when absent, and
// creates the temporary directory (its outcome ignored). False, with the reason in `failure`, when
// the file cannot be read or replaced; it is then as it was.
bool WriteSetupIniFile(const cabposix::TargetTree& directory, const std::string& name, const std::string& smtpServer,
                       const std::string& defaultRecipient, std::string& failure);

}  // namespace setup
