// The directories dialog: the executables folder (which receives installSubdir) and the samples
// folder (which receives "Samples"), each chosen through the folder chooser with its own path
// buffer or typed into its field. Continue is enabled while a field holds a path; the object
// keeps everything between showings.
#pragma once

#include <string>

#include "setup/ui/dialog.h"

namespace setup {

class InstallDirsDialog : public ui::Dialog {
public:
    static constexpr int kContinue = 1;
    static constexpr int kExit = 2;
    static constexpr int kChooseExe = 3;
    static constexpr int kChooseSamples = 4;
    static constexpr int kInstructions = 1009;
    static constexpr int kExeDir = 1011;
    static constexpr int kSamplesDir = 1021;

    explicit InstallDirsDialog(std::string productTitle);

    std::string exeDir;
    std::string instructions;
    std::string installSubdir;
    std::string samplesDir;

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnEditChange(int id) override;

private:
    void FieldsToControls();
    void ControlsToFields();
    void ChooseInto(std::string& pathBuffer, std::string& field, const std::string& subdir);

    std::string productTitle_;
    std::string exeBuffer_;
    std::string samplesBuffer_;
};

}  // namespace setup
