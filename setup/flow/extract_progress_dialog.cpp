/*
 * Stores the progress values the caller gives and calls the subclass's Redraw, even when nothing
 * changed.
 */
#include "setup/flow/extract_progress_dialog.h"

namespace setup {

void ExtractProgressDialog::SetProgress(const std::string* text, int64_t position, int64_t total) {
    if (text != nullptr) statusText_ = *text;
    if (position != kUnchanged) position_ = position;
    if (total != kUnchanged) total_ = total;
    Redraw();
}

}  // namespace setup
