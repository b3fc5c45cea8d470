// Message boxes of the dialog layer: the text wrapped to the screen, the icon shown as a marker
// word at the top, and OK or Yes and No, pressed also by their letters (Y, N, O) with or without
// Alt. Escape answers OK in an OK box and does nothing in a Yes/No box, which has no cancel.
#pragma once

#include "setup/flow/message_request.h"

namespace setup::ui {

// Returns kIdOk, kIdYes or kIdNo.
int RunMessageBox(const MessageRequest& message);

}  // namespace setup::ui
