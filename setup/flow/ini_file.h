// The initialisation file that setup leaves for formgate, and the temporary directory it makes
// sure of on the way. The file is replaced as a whole: section [Quillpost], SMTP, DefaultRecipient.
#pragma once

#include <string>

namespace setup {

// TMP, else TEMP, else "/tmp".
std::string TemporaryDirectory();

// Writes the three lines to path, values exactly as typed, and creates the temporary directory
// (its outcome ignored) once the file is open. False, with the reason in `failure`, when the file
// cannot be opened or written.
bool WriteSetupIniFile(const std::string& path, const std::string& smtpServer, const std::string& defaultRecipient,
                       std::string& failure);

}  // namespace setup
