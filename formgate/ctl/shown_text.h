// Visitors' text as formgatectl shows it on a terminal: a value may hold escape sequences that
// would move the cursor, retitle the window or hide lines, so every control character (C0, DEL,
// and C1 in UTF-8 or as a lone byte) and every byte that is not UTF-8 is shown escaped (\n, \t,
// \xNN, \u0080). Well-formed UTF-8 text is shown as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text escaped as above; line breaks kept as breaks when `keepLines`, else shown as \n.
std::string ShownText(std::string_view text, bool keepLines = false);

// ShownText on one line, cut to at most `width` characters ("..." marks a cut).
std::string ShownCell(std::string_view text, std::size_t width);

// "2027-01-03 05:33:45 UTC".
std::string ShownTime(std::int64_t seconds);

// The seconds (UTC) of "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS][Z]" (a blank for the T is taken
// too); `endOfIt` gives the first second after the day or second named, for --until.
std::optional<std::int64_t> ParseTime(std::string_view text, bool endOfIt);
