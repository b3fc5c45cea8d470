#include "setup/ui/keys.h"

#include <cctype>
#include <slang.h>

namespace setup::ui {
namespace {

bool InputWaiting() { return SLang_input_pending(0) > 0; }

// An Alt chord on a key that sends an escape sequence itself (Alt+arrow: ESC ESC [ A, or
// ESC [ 1 ; 3 A): parameter bytes up to the final byte.
void ConsumeSequenceRest() {
    while (InputWaiting()) {
        unsigned int byte = SLang_getkey();
        if (byte >= 0x40 && byte <= 0x7e) return;
    }
}

}  // namespace

void RequestFormReturn() { SLang_ungetkey(static_cast<unsigned char>(kFormReturnKey)); }

std::optional<int> AltChordAfterEscape() {
    if (!InputWaiting()) return std::nullopt;
    int key = static_cast<int>(SLang_getkey());
    unsigned int introducer = static_cast<unsigned int>(key);
    if (introducer == 0x1b && InputWaiting()) introducer = SLang_getkey();
    if (introducer == '[' || introducer == 'O') ConsumeSequenceRest();
    return key;
}

char AcceleratorOf(std::string_view label) {
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char letter = static_cast<unsigned char>(label[i + 1]);
        return std::isalnum(letter) ? static_cast<char>(std::tolower(letter)) : 0;
    }
    return 0;
}

std::string WithoutAccelerators(std::string_view label) {
    std::string shown;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        shown += label[i];
    }
    return shown;
}

}  // namespace setup::ui
