/*
 * Wraps the text first, derives the window's size from the result, and fills a Dialog whose button
 * numbers are the answers. DoModal's result is returned as it is, so the override of OnCommand
 * must end the box only with one of those numbers.
 */
#include "setup/ui/message_box.h"

#include <algorithm>
#include <cstdlib>
#include <newt.h>
#include <string>

#include "setup/ui/dialog.h"

namespace setup::ui {
namespace {

constexpr int kTextWidth = 66;
constexpr int kMinWidth = 30;

class MessageBoxDialog : public Dialog {
public:
    MessageBoxDialog(const MessageRequest& message, int width, int height) : Dialog(message.caption, width, height),
        buttons_(message.buttons) {}

protected:
    void OnCommand(int id) override {
        if (id == kCancelCommand) {
            // A Yes/No box drops the command and stays open; the base class would end with number
            // 2.
            if (buttons_ == MessageButtons::kOk) EndDialog(kIdOk);
            return;
        }
        EndDialog(id);
    }

private:
    MessageButtons buttons_;
};

// The marker word that stands for the icon.
const char* IconMarker(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::kQuestion: return "[?] Question";
        case MessageIcon::kStop: return "[X] Stop";
        case MessageIcon::kInformation: return "[i] Information";
        default: return "[!] Warning";
    }
}

}  // namespace

int RunMessageBox(const MessageRequest& message) {
    int textWidth = 0;
    int textHeight = 0;
    // newt allocates the wrapped text and reports its real size; it is copied so that it can be
    // freed at once.
    char* wrapped = newtReflowText(const_cast<char*>(message.text.c_str()), kTextWidth, 10, 0, &textWidth, &textHeight);
    std::string text = wrapped;
    std::free(wrapped);
    // Three lines of 20 columns with a 10-letter caption give max(24, 30, 16) = 30 columns and 9
    // rows: marker on row 0, text on 2 to 4, buttons on 7.
    int width = std::max({textWidth + 4, kMinWidth, static_cast<int>(message.caption.size()) + 6});
    int height = textHeight + 6;

    MessageBoxDialog box(message, width, height);
    box.AddControl({kNoId, ControlKind::kStatic, IconMarker(message.icon), 2, 0, width - 4, 1, true});
    box.AddControl({kNoId, ControlKind::kStatic, text, 2, 2, textWidth, textHeight, true});
    int buttonRow = height - 2;
    if (message.buttons == MessageButtons::kOk) {
        box.AddControl({kIdOk, ControlKind::kDefaultPushButton, "&OK", width / 2 - 3, buttonRow, 6, 1, true});
    } else {
        box.AddControl({kIdYes, ControlKind::kDefaultPushButton, "&Yes", width / 2 - 9, buttonRow, 7, 1, true});
        box.AddControl({kIdNo, ControlKind::kPushButton, "&No", width / 2 + 2, buttonRow, 6, 1, true});
    }
    box.UsePlainLetterAccelerators();
    return box.DoModal();
}

}  // namespace setup::ui
