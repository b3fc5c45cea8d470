// The mail settings dialog: SMTP server and default recipient (prefilled by the caller through
// the fields), OK only while both hold at least one character and refused with a message while
// one holds a control character, a help text that follows the focused edit, and a cancel that
// must be confirmed.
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

private:
    // False, after telling the user and focusing the edit, when one holds a control character.
    bool ValuesAcceptable();
};

}  // namespace setup
