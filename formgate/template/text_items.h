// Splitting a text into items at any run of separator characters; empty items never appear.
// Used for field lists, address lists, host lists and expression tokens. The items are views
// into the text passed in, so that text must outlive them.
#pragma once

#include <string_view>
#include <vector>

// Commas and blanks: the separators of field lists, referrer lists and `#` expressions.
inline constexpr std::string_view kListSeparators = ", ";

std::vector<std::string_view> SplitItems(std::string_view text, std::string_view separators);
