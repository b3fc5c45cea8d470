/*
 * Carries an installation from the first question to the README. Run asks for consent, shows the
 * licence and measures the cabinets; RunDirectoriesLoop then creates the executables directory,
 * unpacks the main cabinet into it and creates the samples directory. Run unpacks the samples, and
 * FinishWithSettings writes QUILPT.INI and reports the outcome. The process-wide ExtractionHost
 * carries the target directory, the total and the progress window to the extraction code, so they
 * are set before an extraction starts. A failed extraction does not end the sequence; it is noted
 * and reported at the end.
 */
#include "setup/flow/installation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cabinet/posix/safe_path.h"
#include "setup/extract/extract_cabinet.h"
#include "setup/extract/extraction_host.h"
#include "setup/flow/ini_file.h"
#include "setup/flow/install_texts.h"
#include "setup/flow/setup_paths.h"
#include "setup/sys/setup_platform.h"

namespace setup {
namespace {

constexpr const char* kProductTitle = "Quillpost Lite 1.01";
constexpr const char* kInstallSubdir = "QPLite";
constexpr const char* kMainCabinet = "QPLITE.CAB";
constexpr const char* kSamplesCabinet = "Samples.cab";
constexpr const char* kInstallCaption = "Quillpost Lite 1.01 Installation";
constexpr const char* kIniFileName = "QUILPT.INI";
// Room in templateDirs_; templateDirCount_ tells how many entries are in use.
constexpr std::size_t kTemplateDirCapacity = 25;

class Installation {
public:
    explicit Installation(InstallerUi& ui) : ui_(ui), host_(TheExtractionHost()) {}
    // The host outlives this object while progress_ is destroyed with it, so the pointer must not
    // stay behind.
    ~Installation() { host_.progress = nullptr; }

    InstallationOutcome Run();

private:
    // Any answer other than kIdNo counts as yes.
    bool Ask(const std::string& text, const std::string& caption, MessageIcon icon) {
        return ui_.ShowMessageBox({text, caption, MessageButtons::kYesNo, icon}) != kIdNo;
    }
    bool AcceptExisting(const std::string& path) {
        return Ask("Directory '" + path + "' already exists!\nDo You Want To Continue With This Directory?",
                   kInstallCaption, MessageIcon::kQuestion);
    }
    void ReportCreateError(const std::string& path, int code) { ShowCreateStop(CreateErrorText(path, code)); }
    // A directory below `base` that could not be made or opened, a link at its place included.
    void ReportPathFailure(const std::string& base, const cabposix::PathFailure& failure) {
        const std::string path = AppendSubdirectory(base, failure.part);
        if (failure.link)
            ShowCreateStop(LinkRefusedText(path));
        else
            ReportCreateError(path, failure.error);
    }
    void ShowCreateStop(const std::string& text) {
        ui_.ShowMessageBox({text, std::string(kInstallCaption) + " Warning", MessageButtons::kOk, MessageIcon::kStop});
    }
    // Creates a directory the user chose and opens it into `tree`; false to go back to the
    // directories dialog.
    bool CreateChosenDirectory(const std::string& path, cabposix::TargetTree& tree);
    bool CreateTemplateDirs();
    void ExtractWithProgress(std::optional<cabposix::TargetTree> tree);
    void NoteExtraction(bool extracted, ExtractResult& result);
    // The host's pointer is cleared before the window goes, so that it never points at a destroyed
    // one.
    void DestroyProgress() {
        host_.progress = nullptr;
        progress_.reset();
    }
    bool RunDirectoriesLoop();
    InstallationOutcome FinishWithSettings();

    InstallerUi& ui_;
    ExtractionHost& host_;
    std::string sourceDir_;
    // The cabinet that ExtractWithProgress unpacks and under whose name NoteExtraction files a
    // failure; it must be set before either runs.
    std::string cabinetName_;
    std::array<std::string, kTemplateDirCapacity> templateDirs_;
    std::size_t templateDirCount_ = 0;
    std::string exeDir_;
    std::string samplesDir_;
    // Opened when each is created; everything below them is walked from these, never by path.
    cabposix::TargetTree exeTree_;
    cabposix::TargetTree samplesTree_;
    // Owned here; host_.progress only borrows it.
    std::unique_ptr<ExtractProgressDialog> progress_;
    std::vector<CabinetFailure> failures_;    // the cabinets whose latest extraction stopped
    std::vector<std::string> keptAsOld_;
};

// Makes the missing parents by path, opens the containing folder, then creates the last directory
// from that open folder. False means either a failure, already reported, or a user who declined an
// existing directory. In the second case tree is already open, and the next pass of the loop
// replaces it.
bool Installation::CreateChosenDirectory(const std::string& path, cabposix::TargetTree& tree) {
    std::string failedParent;
    if (int code = CreateParentDirectories(path, failedParent); code != 0) {
        ReportCreateError(failedParent, code);
        return false;
    }
    // The folder is taken as chosen; the directory setup makes in it is walked like everything
    // below it, so a link planted at its place is refused, not followed.
    const ChosenDirectory chosen = SplitChosenDirectory(path);
    cabposix::TargetTree folder;
    if (!folder.Open(chosen.folder)) {
        // errno is passed on at once, since a later library call could overwrite it.
        ReportCreateError(chosen.folder, errno);
        return false;
    }
    // With no last name there is nothing to create: the folder just opened is the target itself,
    // and as it exists the user is asked about it.
    if (chosen.name.empty()) {
        tree = std::move(folder);
        return AcceptExisting(path);
    }
    cabposix::PathFailure failure;
    bool created = false;
    std::optional<cabposix::Fd> directory = folder.OpenDirectory(chosen.name, true, failure, &created, kDirectoryMode);
    if (!directory) {
        ReportPathFailure(chosen.folder, failure);
        return false;
    }
    tree = cabposix::TargetTree(std::move(*directory));
    // A directory made just now needs no question; one that was there before is used only if the
    // user agrees.
    return created || AcceptExisting(path);
}

// Works below exeTree_, so CreateChosenDirectory must have opened it first. Template directories
// that already exist are accepted without a question, and those made before a failure stay.
bool Installation::CreateTemplateDirs() {
    for (std::size_t i = 0; i < templateDirCount_; ++i) {
        cabposix::PathFailure failure;
        if (!exeTree_.OpenDirectory(templateDirs_[i], true, failure, nullptr, kDirectoryMode)) {
            ReportPathFailure(host_.targetDir, failure);
            return false;
        }
    }
    return true;
}

// Relies on cabinetName_, sourceDir_, host_.targetDir and progress_, which the caller sets;
// progress_ must not be null.
void Installation::ExtractWithProgress(std::optional<cabposix::TargetTree> tree) {
    progress_->Show();
    ExtractResult result;
    bool extracted = ExtractCabinet(cabinetName_, sourceDir_, host_.targetDir, &result, std::move(tree));
    NoteExtraction(extracted, result);
    // Shown after a failed extraction too; the failure itself waits in failures_ for
    // FinishWithSettings.
    progress_->ShowDone("Done...");
    progress_->Hide();
}

void Installation::NoteExtraction(bool extracted, ExtractResult& result) {
    // A later extraction of the same cabinet (a second pass of the directories loop) decides.
    std::erase_if(failures_, [&](const CabinetFailure& failed) { return failed.cabinetName == cabinetName_; });
    // Moves the detail out of result, which the caller does not read again.
    if (!extracted) failures_.push_back({cabinetName_, std::move(result.failure)});
    // Another pass over the same directory can report a path again; it is listed once.
    for (std::string& kept : result.keptAsOld)
        if (std::find(keptAsOld_.begin(), keptAsOld_.end(), kept) == keptAsOld_.end()) keptAsOld_.push_back(kept);
}

// Returns false only when the user confirms leaving. On true the main cabinet has been through its
// extraction, and samplesTree_, host_.targetDir and progress_ are ready for Run to unpack the
// samples.
bool Installation::RunDirectoriesLoop() {
    for (;;) {
        if (!ui_.ShowInstallDirs(exeDir_, samplesDir_)) {
            if (ui_.ShowMessageBox(ExitSetupQuestion()) != kIdNo) return false;
            continue;
        }
        // Set before the directories are made, because CreateTemplateDirs builds its error path
        // from it and the extraction reads it afterwards.
        host_.targetDir = exeDir_;
        if (!CreateChosenDirectory(host_.targetDir, exeTree_) || !CreateTemplateDirs()) continue;

        progress_ = ui_.CreateProgressDialog();
        host_.progress = progress_.get();
        ExtractWithProgress(exeTree_.Duplicate());  // kept open for QUILPT.INI
        templateDirCount_ = 0;

        host_.targetDir = samplesDir_;
        if (CreateChosenDirectory(host_.targetDir, samplesTree_)) return true;
        // The main cabinet is already unpacked here. The next pass asks for both directories again
        // and unpacks it once more, with a new progress window.
        DestroyProgress();
    }
}

// Giving up the settings dialog returns kCancelled, though the unpacked files stay. A failed
// extraction or an unwritten settings file returns kFailed.
InstallationOutcome Installation::FinishWithSettings() {
    const std::string iniPath = AppendSubdirectory(exeDir_, kIniFileName);
    // On a reinstall the dialog starts from the settings in use.
    std::string smtpServer;
    std::string defaultRecipient;
    ReadIniSettings(iniPath, smtpServer, defaultRecipient);
    if (!ui_.ShowIniSettings(smtpServer, defaultRecipient)) {
        ui_.ShowMessageBox(ApplicationMessage("Setup did not finish correctly.", MessageButtons::kOk, MessageIcon::kStop));
        return InstallationOutcome::kCancelled;
    }
    std::string failure;
    // Goes through the directory opened at its creation; iniPath serves only for reading the old
    // values and for the message.
    bool iniWritten = WriteSetupIniFile(exeTree_, kIniFileName, smtpServer, defaultRecipient, failure);
    if (!iniWritten)
        ui_.ShowMessageBox({IniFailureText(iniPath, failure), kInstallCaption, MessageButtons::kOk, MessageIcon::kStop});
    // A failed extraction takes precedence: neither the success text nor the README is shown.
    if (!failures_.empty()) {
        ui_.ShowMessageBox({ExtractionFailureText(failures_), "Quillpost Lite Installation", MessageButtons::kOk,
                            MessageIcon::kStop});
        return InstallationOutcome::kFailed;
    }
    ui_.ShowMessageBox({CompletionText(keptAsOld_), "Quillpost Lite Installation", MessageButtons::kOk,
                        MessageIcon::kInformation});
    ui_.ShowReadme(exeDir_ + "/README.TXT");
    // With only the settings file unwritten, the user has still seen the success text and the
    // README, but the outcome is a failure.
    return iniWritten ? InstallationOutcome::kCompleted : InstallationOutcome::kFailed;
}

InstallationOutcome Installation::Run() {
    // A failed version query only warns; the installation goes on.
    if (unsigned long code = QueryOsVersion(); code != 0)
        ui_.ShowMessageBox({"Error returned from GetVersionEx(): " + std::to_string(code), "Version Error",
                            MessageButtons::kOk, MessageIcon::kWarning});
    ui_.PrepareWindows();
    if (!Ask("Do you wish to unarchive Quillpost Lite now?", "Quillpost Lite Installation", MessageIcon::kQuestion))
        return InstallationOutcome::kCancelled;
    // The cabinets are looked for in the directory of the running program.
    sourceDir_ = StripFileName(RunningProgramPath());
    cabinetName_ = kMainCabinet;
    // Parents stand before their children, as CreateTemplateDirs works through the list in order.
    templateDirs_[0] = "Harlon";
    templateDirs_[1] = "Harlon/Templates";
    templateDirs_[2] = "Harlon/Templates/Mailer";
    templateDirs_[3] = "Harlon/Templates/Parcelry";
    templateDirCount_ = 4;
    if (!ui_.ShowLicense()) return InstallationOutcome::kCancelled;

    int64_t payloadBytes = MeasureCabinetBytes(kMainCabinet, sourceDir_) + MeasureCabinetBytes(kSamplesCabinet, sourceDir_);
    // One total spans both cabinets, because the bar runs on from the first to the second. An
    // unreadable cabinet counts as 0: sizes of 200000 and 0 give 200000, and only when both are 0
    // does the default of 226157 apply.
    host_.extractTotalBytes = payloadBytes > 0 ? payloadBytes : kDefaultExtractTotalBytes;

    ui_.PrepareInstallDirs({kProductTitle, kInstallSubdir, InstallDirsInstructions()});
    if (!RunDirectoriesLoop()) return InstallationOutcome::kCancelled;

    // Changed only after the loop, whose repeated passes still need the main cabinet's name.
    cabinetName_ = kSamplesCabinet;
    ExtractWithProgress(std::move(samplesTree_));
    return FinishWithSettings();
}

}  // namespace

InstallationOutcome RunInstallation(InstallerUi& ui) {
    Installation installation(ui);
    return installation.Run();
}

}  // namespace setup
