// The installation without a person at the terminal: the options answer every dialog, existing
// directories are accepted, every message is printed to standard output, and anything that would
// have sent the user back to a dialog ends the run as a failure.
#pragma once

#include <cstdio>

#include "setup/flow/installer_ui.h"
#include "setup/unattended/setup_options.h"

namespace setup {

class UnattendedUi : public InstallerUi {
public:
    UnattendedUi(const SetupOptions& options, std::FILE* out) : options_(options), out_(out) {}

    // True when nothing failed: no stop message, no second directories round.
    bool Succeeded() const { return !failed_; }

    int ShowMessageBox(const MessageRequest& message) override;
    void PrepareWindows() override {}
    bool ShowLicense() override { return options_.acceptLicense; }
    void PrepareInstallDirs(const InstallDirsSetup& dirs) override { installSubdir_ = dirs.installSubdir; }
    bool ShowInstallDirs(std::string& exeDir, std::string& samplesDir) override;
    bool ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) override;
    std::unique_ptr<ExtractProgressDialog> CreateProgressDialog() override;
    void ShowReadme(const std::string& path) override;

private:
    const SetupOptions& options_;
    std::FILE* out_;
    std::string installSubdir_;
    bool dirsShown_ = false;
    bool failed_ = false;
};

}  // namespace setup
