/*
 * Answers the installer's dialogs from the parsed options and prints what a person would have
 * read. The install flow calls the overrides; PrepareInstallDirs has to come before
 * ShowInstallDirs, which appends the subdirectory stored there. Trouble gathers in failed_, set by
 * a stop message or by a second request for directories, and Succeeded reports it after the run.
 */
#include "setup/unattended/unattended_ui.h"

#include <unistd.h>

#include "platform/directories.h"
#include "setup/flow/setup_paths.h"

namespace setup {
namespace {

// Prints each new status text once instead of redrawing a bar.
class PrintedProgress : public ExtractProgressDialog {
public:
    explicit PrintedProgress(std::FILE* out) : out_(out) {}
    void Show() override {}
    void Hide() override {}

protected:
    void Redraw() override {
        // Redraws that leave the text unchanged print nothing, so the output gets one line per
        // status.
        if (StatusText() == printed_) return;
        printed_ = StatusText();
        std::fprintf(out_, "%s\n", printed_.c_str());
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    std::string printed_;
};

// Makes a relative folder absolute: "apps" in /home/u becomes /home/u/apps. If the current
// directory is unknown, the path stays as given.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string cwd = platform::CurrentDirectory();
    return cwd.empty() ? path : AppendSubdirectory(cwd, path);
}

}  // namespace

int UnattendedUi::ShowMessageBox(const MessageRequest& message) {
    std::fprintf(out_, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    std::fflush(out_);
    // Other icons are printed without marking the run as failed, and yes/no questions are answered
    // with yes.
    if (message.icon == MessageIcon::kStop) failed_ = true;
    return message.buttons == MessageButtons::kYesNo ? kIdYes : kIdOk;
}

bool UnattendedUi::ShowInstallDirs(std::string& exeDir, std::string& samplesDir) {
    if (dirsShown_) {
        // Only a failure sends the sequence back here; nobody can choose again.
        failed_ = true;
        return false;
    }
    dirsShown_ = true;
    exeDir = AppendSubdirectory(Absolute(options_.exeDir), installSubdir_);
    samplesDir = AppendSubdirectory(Absolute(options_.samplesDir), kSamplesSubdir);
    return true;
}

bool UnattendedUi::ShowIniSettings(std::string& smtpServer, std::string& defaultRecipient) {
    smtpServer = options_.smtpServer;
    defaultRecipient = options_.defaultRecipient;
    return true;
}

std::unique_ptr<ExtractProgressDialog> UnattendedUi::CreateProgressDialog() {
    return std::make_unique<PrintedProgress>(out_);
}

void UnattendedUi::ShowReadme(const std::string& path) {
    if (access(path.c_str(), R_OK) == 0) std::fprintf(out_, "Read-me: %s\n", path.c_str());
}

}  // namespace setup
