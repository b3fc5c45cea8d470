/*
 * Carries out the installer's user-facing steps with terminal dialogs. PrepareWindows must run
 * before ShowLicense, and PrepareInstallDirs before ShowInstallDirs, since the show calls use the
 * objects that the prepare calls create. The settings and progress dialogs are built afresh on
 * each call.
 */
#include "setup/dialogs/dialog_ui.h"

#include "setup/dialogs/ini_settings_dialog.h"
#include "setup/dialogs/terminal_progress_dialog.h"
#include "setup/ui/message_box.h"
#include "setup/ui/text_viewer.h"

namespace setup {

int DialogUi::ShowMessageBox(const MessageRequest& message) { return ui::RunMessageBox(message); }

void DialogUi::PrepareWindows() { license_ = std::make_unique<LicenseDialog>(); }

void DialogUi::PrepareInstallDirs(const InstallDirsSetup& dirs) {
    installDirs_ = std::make_unique<InstallDirsDialog>(dirs.productTitle);
    installDirs_->installSubdir = dirs.installSubdir;
    installDirs_->instructions = dirs.instructions;
}

bool DialogUi::ShowInstallDirs(std::string& exeDir, std::string& samplesDir) {
    // The caller's directories are overwritten only when the dialog ends with kContinue.
    if (installDirs_->DoModal() != InstallDirsDialog::kContinue) return false;
    exeDir = installDirs_->exeDir;
    samplesDir = installDirs_->samplesDir;
    return true;
}

bool DialogUi::ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) {
    IniSettingsDialog settings;
    // The caller's current values prefill the fields and come back changed only after OK, which
    // ends the dialog with 1.
    settings.smtpServer = smtpServer;
    settings.defaultRecipient = defaultRecipient;
    if (settings.DoModal() != 1) return false;
    smtpServer = settings.smtpServer;
    defaultRecipient = settings.defaultRecipient;
    return true;
}

std::unique_ptr<ExtractProgressDialog> DialogUi::CreateProgressDialog() {
    return std::make_unique<TerminalProgressDialog>();
}

void DialogUi::ShowReadme(const std::string& path) { ui::ViewTextFile(path); }

}  // namespace setup
