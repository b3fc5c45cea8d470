// One header field as it goes out: "Name: value" and CR LF, folded so that no line exceeds
// kMaxMessageLine. A Subject or a display name with bytes outside ASCII (or control characters)
// becomes RFC 2047 encoded words when a charset is given; a value too long for one line is folded at blanks (before the
// blank, so unfolding gives the value back), and a Subject or display name with no blank to fold
// at is sent as encoded words. Addresses are never encoded or split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxMessageLine = 998;
// The length folded lines are packed to (RFC 5322's recommendation).
inline constexpr std::size_t kFoldedLineLength = 78;

// The field with its line end(s). `charset` empty: bytes outside ASCII are sent as they are.
std::string FoldHeaderField(std::string_view name, std::string_view value, std::string_view charset);
