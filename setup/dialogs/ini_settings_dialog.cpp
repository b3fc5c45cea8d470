/*
 * Asks for the mail server and the default recipient. The caller fills the public fields before
 * DoModal, and OnInitDialog copies them into the controls. While the dialog is open, edits switch
 * the OK button and focus changes switch the help text. OnCommand copies the controls back into
 * the fields only after an accepted OK, so a cancelled dialog leaves both values as they were.
 */
#include "setup/dialogs/ini_settings_dialog.h"

#include <utility>

#include "setup/flow/ini_file.h"
#include "setup/flow/install_texts.h"
#include "setup/ui/message_box.h"

namespace setup {
namespace {

constexpr int kWidth = 74;
constexpr int kHeight = 16;
// A label starts at this column minus its length: the 11 characters of "SMTP Server" start at 26,
// the 35 of the recipient label at 2. A label longer than 37 would start left of the dialog. The
// edit fields begin two columns further right, at 39.
constexpr int kLabelEnd = 37;  // the labels are right-aligned up to here

const char* SmtpHelpText() {
    return "This is the name of your SMTP (Simple Mail Transfer Protocol) server.  This is typically something like "
           "mail.example.com.  Quillpost Lite will connnect to this mail server to send e-mail messages.";
}

const char* RecipientHelpText() {
    return "This is the default e-mail address that receives the form results if the EMAIL form variable is not "
           "explicitly to set to another address in your HTML form, and is also the return e-mail address in the "
           "optional e-mail message to the end-user.";
}

}  // namespace

IniSettingsDialog::IniSettingsDialog() : ui::Dialog("Quillpost Lite Installation", kWidth, kHeight) {
    using ui::ControlKind;
    const std::string smtpLabel = "SMTP Server";
    const std::string recipientLabel = "Default Receipient's E-Mail Address";
    AddControl({ui::kNoId, ControlKind::kStatic,
                "To complete installation, fill in the following to create the .INI file.", 8, 0, kWidth - 10, 2, true});
    AddControl({ui::kNoId, ControlKind::kStatic, "(@)", 2, 0, 3, 1, true});
    AddControl({ui::kNoId, ControlKind::kStatic, smtpLabel, kLabelEnd - static_cast<int>(smtpLabel.size()), 3,
                static_cast<int>(smtpLabel.size()), 1, true});
    AddControl({kSmtpServer, ControlKind::kEdit, "", kLabelEnd + 2, 3, 32, 1, true});
    AddControl({ui::kNoId, ControlKind::kStatic, recipientLabel, kLabelEnd - static_cast<int>(recipientLabel.size()),
                5, static_cast<int>(recipientLabel.size()), 1, true});
    AddControl({kDefaultRecipient, ControlKind::kEdit, "", kLabelEnd + 2, 5, 32, 1, true});
    AddControl({kHelpText, ControlKind::kSunkenStatic, "", 2, 7, kWidth - 4, 5, true});
    // OnEditChange and OnCommand address this button by its id, 1, which is also the result passed
    // to EndDialog.
    AddControl({1, ControlKind::kDefaultPushButton, "&OK", 26, kHeight - 2, 6, 1, true});
    AddControl({2, ControlKind::kPushButton, "&Cancel", 40, kHeight - 2, 10, 1, true});
}

void IniSettingsDialog::OnInitDialog() {
    SetText(kDefaultRecipient, defaultRecipient);
    SetText(kSmtpServer, smtpServer);
    SetText(kHelpText, helpText);
    SetFocus(kSmtpServer);
    OnEditChange(kSmtpServer);  // disabled unless both were prefilled
}

// The id is ignored because OK depends on both fields, whichever was edited. Only emptiness
// counts, so a single space enables the button.
void IniSettingsDialog::OnEditChange(int) {
    EnableControl(1, !GetText(kDefaultRecipient).empty() && !GetText(kSmtpServer).empty());
}

// Focus on any other control, such as a button, leaves the help of the last edit field showing.
void IniSettingsDialog::OnSetFocus(int id) {
    if (id == kSmtpServer)
        helpText = SmtpHelpText();
    else if (id == kDefaultRecipient)
        helpText = RecipientHelpText();
    else
        return;
    SetText(kHelpText, helpText);
}

// Checks the server first and stops at the first field with a control character, naming it in a
// message and moving the focus there, so two bad fields are reported one at a time.
bool IniSettingsDialog::ValuesAcceptable() {
    for (auto [id, what] : {std::pair{kSmtpServer, "The SMTP Server"}, {kDefaultRecipient, "The e-mail address"}}) {
        if (!HasControlCharacter(GetText(id))) continue;
        ui::RunMessageBox({ControlCharacterText(what), "Quillpost Lite Installation", MessageButtons::kOk,
                           MessageIcon::kStop});
        SetFocus(id);
        return false;
    }
    return true;
}

void IniSettingsDialog::OnCommand(int id) {
    if (id == 1) {
        // Validation comes before the copy, so a rejected entry keeps the dialog open and the
        // public fields unchanged.
        if (!ValuesAcceptable()) return;
        defaultRecipient = GetText(kDefaultRecipient);
        smtpServer = GetText(kSmtpServer);
        EndDialog(1);
    } else if (id == ui::kCancelCommand) {
        // Leaving needs a Yes to the exit question; with another answer the dialog stays open with
        // its entries.
        if (ui::RunMessageBox(ExitSetupQuestion()) == kIdYes) EndDialog(ui::kCancelCommand);
    }
}

}  // namespace setup
