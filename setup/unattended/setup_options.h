// The command line of setup: none for the interactive installer, or --unattended with the two
// folders, the mail settings and the licence acceptance; --help describes both.
#pragma once

#include <string>

namespace setup {

struct SetupOptions {
    bool help = false;
    bool unattended = false;
    bool acceptLicense = false;
    std::string exeDir;      // folder that receives QPLite
    std::string samplesDir;  // folder that receives Samples
    std::string smtpServer;
    std::string defaultRecipient;
};

// Values follow their option as the next argument or after '='. False with a sentence in `error`
// for an unknown or repeated option, a missing value (an argument that begins with '-' is the next
// option, never a value), a value with a control character or, in unattended mode, a missing
// setting or licence acceptance.
bool ParseSetupOptions(int argc, char** argv, SetupOptions& options, std::string& error);

std::string SetupUsage();

}  // namespace setup
