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

// False with a sentence in `error` for an unknown option, a missing value or, in unattended mode,
// a missing setting or licence acceptance.
bool ParseSetupOptions(int argc, char** argv, SetupOptions& options, std::string& error);

std::string SetupUsage();

}  // namespace setup
