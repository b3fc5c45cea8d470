// The windows of the installation sequence as the sequence sees them. The terminal dialogs and the
// unattended mode both implement this; the sequence itself never draws anything.
#pragma once

#include <memory>
#include <string>

#include "setup/flow/extract_progress_dialog.h"
#include "setup/flow/message_request.h"

namespace setup {

struct InstallDirsSetup {
    std::string productTitle;
    std::string installSubdir;
    std::string instructions;
};

class InstallerUi {
public:
    virtual ~InstallerUi() = default;

    // Returns kIdOk, kIdYes or kIdNo.
    virtual int ShowMessageBox(const MessageRequest& message) = 0;

    // Creates the main window and loads the licence text.
    virtual void PrepareWindows() = 0;
    // True when the licence is accepted.
    virtual bool ShowLicense() = 0;

    virtual void PrepareInstallDirs(const InstallDirsSetup& dirs) = 0;
    // True on Continue; the dialog keeps both paths between showings.
    virtual bool ShowInstallDirs(std::string& exeDir, std::string& samplesDir) = 0;

    // The texts come in as the settings found (empty on a first installation) and go out as
    // chosen. True on OK with both texts non-empty and free of control characters; false when
    // the cancellation was confirmed.
    virtual bool ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) = 0;

    // A new progress window, not yet shown.
    virtual std::unique_ptr<ExtractProgressDialog> CreateProgressDialog() = 0;

    // Shows the read-me file; its outcome is not looked at.
    virtual void ShowReadme(const std::string& path) = 0;
};

}  // namespace setup
