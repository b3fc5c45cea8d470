// The mail settings dialog: SMTP server and default recipient, OK only while both hold at least
// one character, a help text that follows the focused edit, and a cancel that must be confirmed.
#pragma once

#include <string>

#include "setup/ui/dialog.h"

namespace setup {

class IniSettingsDialog : public ui::Dialog {
public:
    static constexpr int kDefaultRecipient = 1008;
    static constexpr int kSmtpServer = 1012;
    static constexpr int kHelpText = 1022;

    IniSettingsDialog();

    std::string defaultRecipient;
    std::string smtpServer;
    std::string helpText;

protected:
    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnEditChange(int id) override;
    void OnSetFocus(int id) override;
};

}  // namespace setup
