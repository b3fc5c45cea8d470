// ASCII-only text helpers: letter case, the leading decimal integer of a text and the visible
// form of control characters. Letters outside ASCII are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string AsciiUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Leading blanks skipped, an optional sign, then digits up to the first non-digit; no digits
// gives 0. Values beyond the range of int are held at its limits.
int LeadingInt(std::string_view text);

// Whether a byte is a control character: below 0x20, or DEL.
bool IsControl(char c);

// The text with every control character (CR, LF and tab included) shown as "\xHH", so that a
// value can never start a line of its own in a log or a page.
std::string ShowControls(std::string_view text);

}  // namespace platform
