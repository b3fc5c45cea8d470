// Reading one template line from a text stream, whatever its line ends: LF, CR LF or a lone CR
// all end a line, and a physical line longer than the capacity is returned in pieces, so no
// character is ever lost and no line grows beyond the capacity.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

inline constexpr std::size_t kMaxTemplateLine = 8000;

// Replaces `line` with the next line and returns its length; 0 at the end of the stream.
// A line that begins with a line end is returned as "\n"; a line ended by CR (alone or before
// LF) keeps a "\n" in place of the CR; a line ended by a plain LF keeps nothing of it.
std::size_t ReadTemplateLine(std::string& line, std::size_t capacity, std::FILE* stream);
