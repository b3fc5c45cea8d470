// A stand-in for the installer's windows in unit tests: records every message box and every
// status text, answers Yes, and keeps a progress window that only remembers its state.
#pragma once

#include <string>
#include <vector>

#include "setup/flow/installer_ui.h"

namespace setuptest {

class RecordedProgress : public setup::ExtractProgressDialog {
public:
    explicit RecordedProgress(std::vector<std::string>* statusTexts) : statusTexts_(statusTexts) {}
    void Show() override {}
    void Hide() override {}
    int redraws = 0;

protected:
    void Redraw() override;

private:
    std::vector<std::string>* statusTexts_;
};

class RecordingUi : public setup::InstallerUi {
public:
    std::vector<setup::MessageRequest> messages;
    std::vector<std::string> statusTexts;

    int ShowMessageBox(const setup::MessageRequest& message) override;
    void PrepareWindows() override {}
    bool ShowLicense() override { return true; }
    void PrepareInstallDirs(const setup::InstallDirsSetup&) override {}
    bool ShowInstallDirs(std::string&, std::string&) override { return false; }
    bool ShowIniSettings(std::string&, std::string&) override { return false; }
    std::unique_ptr<setup::ExtractProgressDialog> CreateProgressDialog() override;
    void ShowReadme(const std::string&) override {}
};

// Installs a RecordingUi and its progress window as the extraction's host for one test.
class HostedExtraction {
public:
    HostedExtraction();
    ~HostedExtraction();
    RecordingUi ui;
    RecordedProgress progress{&ui.statusTexts};
};

}  // namespace setuptest
