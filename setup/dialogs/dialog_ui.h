// The interactive installer: the terminal session and the dialogs of the installation sequence.
// The session takes the terminal at construction and gives it back at destruction.
#pragma once

#include <memory>

#include "setup/dialogs/install_dirs_dialog.h"
#include "setup/dialogs/license_dialog.h"
#include "setup/flow/installer_ui.h"
#include "setup/ui/screen.h"

namespace setup {

class DialogUi : public InstallerUi {
public:
    int ShowMessageBox(const MessageRequest& message) override;
    void PrepareWindows() override;
    bool ShowLicense() override { return license_->Accepted(); }
    void PrepareInstallDirs(const InstallDirsSetup& dirs) override;
    bool ShowInstallDirs(std::string& exeDir, std::string& samplesDir) override;
    bool ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) override;
    std::unique_ptr<ExtractProgressDialog> CreateProgressDialog() override;
    void ShowReadme(const std::string& path) override;

private:
    ui::ScreenSession session_;
    std::unique_ptr<LicenseDialog> license_;
    std::unique_ptr<InstallDirsDialog> installDirs_;
};

}  // namespace setup
