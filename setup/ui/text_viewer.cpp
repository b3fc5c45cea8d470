/*
 * Reads a whole file into memory and shows it in a scrolling dialog until that is closed.
 */
#include "setup/ui/text_viewer.h"

#include <fstream>
#include <sstream>

#include "setup/ui/dialog.h"

namespace setup::ui {
namespace {

constexpr int kWidth = 76;
// Taller windows do not fit a 24-line terminal with the help line.
constexpr int kHeight = 19;

}  // namespace

bool ViewTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    std::size_t slash = path.find_last_of('/');
    Dialog viewer(slash == std::string::npos ? path : path.substr(slash + 1), kWidth, kHeight);
    viewer.AddControl({3, ControlKind::kReadOnlyText, content.str(), 1, 0, kWidth - 4, kHeight - 3, true});
    viewer.AddControl({1, ControlKind::kDefaultPushButton, "&OK", kWidth / 2 - 3, kHeight - 2, 6, 1, true});
    // With the focus on the text, the arrow keys scroll at once, and Enter still presses OK as the
    // default button.
    viewer.SetFocus(3);
    viewer.DoModal();
    return true;
}

}  // namespace setup::ui
