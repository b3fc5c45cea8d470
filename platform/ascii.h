// ASCII-only text helpers: letter case and the leading decimal integer of a text. Letters outside
// ASCII are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Leading blanks skipped, an optional sign, then digits up to the first non-digit; no digits
// gives 0. Values beyond the range of int are held at its limits.
int LeadingInt(std::string_view text);

}  // namespace platform
