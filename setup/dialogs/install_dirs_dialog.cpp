#include "setup/dialogs/install_dirs_dialog.h"

#include "setup/dialogs/choose_folder.h"
#include "setup/flow/setup_paths.h"

namespace setup {
namespace {

constexpr int kWidth = 74;
constexpr int kHeight = 19;
// What a cancelled first choice gives: the root of the file system.
constexpr const char* kNoFolderChosen = "/";

}  // namespace

InstallDirsDialog::InstallDirsDialog(std::string productTitle)
    : ui::Dialog("Installing %s", kWidth, kHeight), productTitle_(std::move(productTitle)) {
    using ui::ControlKind;
    // Tab follows the screen: each path field, then its chooser, then Continue and Exit.
    AddControl({kInstructions, ControlKind::kReadOnlyText, "", 1, 0, kWidth - 3, 7, true});
    AddControl({ui::kNoId, ControlKind::kStatic, "Executables/Documentation Directory:", 2, 8, 40, 1, true});
    AddControl({kExeDir, ControlKind::kEdit, "", 2, 9, 56, 1, true});
    AddControl({kChooseExe, ControlKind::kPushButton, "C&hoose..", 60, 9, 12, 1, true});
    AddControl({ui::kNoId, ControlKind::kStatic, "Samples Directory:", 2, 11, 40, 1, true});
    AddControl({kSamplesDir, ControlKind::kEdit, "", 2, 12, 56, 1, true});
    AddControl({kChooseSamples, ControlKind::kPushButton, "C&hoose..", 60, 12, 12, 1, true});
    AddControl({kContinue, ControlKind::kDefaultPushButton, "Continue", 44, kHeight - 2, 12, 1, false});
    AddControl({kExit, ControlKind::kPushButton, "Exit", 58, kHeight - 2, 8, 1, true});
}

void InstallDirsDialog::FieldsToControls() {
    SetText(kExeDir, exeDir);
    SetText(kInstructions, instructions);
    SetText(kSamplesDir, samplesDir);
}

void InstallDirsDialog::OnInitDialog() {
    FieldsToControls();
    SetCaption(productTitle_);
    // Each showing starts from the template, where Continue is disabled.
    EnableControl(kContinue, !exeDir.empty() || !samplesDir.empty());
    if (!exeDir.empty()) SetFocus(kContinue);
    SetFocus(kChooseExe);
}

void InstallDirsDialog::OnEditChange(int) {
    EnableControl(kContinue, !GetText(kExeDir).empty() || !GetText(kSamplesDir).empty());
}

void InstallDirsDialog::ControlsToFields() {
    exeDir = GetText(kExeDir);
    samplesDir = GetText(kSamplesDir);
}

void InstallDirsDialog::ChooseInto(std::string& pathBuffer, std::string& field, const std::string& subdir) {
    ControlsToFields();  // what was typed into the other field stays
    std::optional<std::string> chosen = ChooseFolder(pathBuffer, "Please choose a location for installation.",
                                                     kInstallDirsChooserFlags);
    field = AppendSubdirectory(chosen.value_or(kNoFolderChosen), subdir);
    FieldsToControls();
    EnableControl(kContinue, true);
    SetFocus(kContinue);
}

void InstallDirsDialog::OnCommand(int id) {
    switch (id) {
        case kChooseExe: ChooseInto(exeBuffer_, exeDir, installSubdir); break;
        case kChooseSamples: ChooseInto(samplesBuffer_, samplesDir, kSamplesSubdir); break;
        case kContinue:
        case kExit:
            ControlsToFields();  // after Exit too, so that a next showing keeps what was typed
            EndDialog(id);
            break;
        default: break;
    }
}

}  // namespace setup
