// Keys as the dialog layer needs them beyond what newt reads: a terminal sends Alt+letter as
// Escape followed by the letter, which newt reports as a bare Escape; the letter after '&' in a
// label is its accelerator; and a key pushed back into the input makes a running form return
// before the next typed key is handled, so that the dialog can update itself in between.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace setup::ui {

// A key no one types (Ctrl+]) that the dialog layer pushes back and treats as "look again".
inline constexpr int kFormReturnKey = 0x1d;

// Pushes kFormReturnKey in front of any key not yet read.
void RequestFormReturn();

// Called right after newt reported Escape: the chord's key when more input came with it (an Alt
// chord, whose remaining escape-sequence bytes are consumed), none for a lone Escape.
std::optional<int> AltChordAfterEscape();

// The lower-case accelerator letter or digit of a label ("C&hoose.." gives 'h'), 0 for none.
char AcceleratorOf(std::string_view label);

// The label as shown: '&' marks removed, "&&" standing for one '&'.
std::string WithoutAccelerators(std::string_view label);

}  // namespace setup::ui
