// The one owner of the mail path's line limits, and the writer of text in wire form: every text
// goes out with each LF as CR LF and every CR left out, so a line end on the wire is always CR LF
// and no text can end a line early with a lone CR. The compose, read and send limits of the mail
// path all derive from kMaxLineText; their files tie them to it with static_assert.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

class WireOutput;

// The longest piece of a text line that the mail path composes, reads from its files or sends in
// one command. Longer lines are read and sent in pieces of this size and stay one line.
inline constexpr std::size_t kMaxLineText = 1999;

// Sends text with its line ends made CR LF.
void SendText(WireOutput& output, std::string_view text);

// Formats like printf, keeps at most kMaxLineText characters and sends them as SendText does.
void SendFormatted(WireOutput& output, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SendFormattedList(WireOutput& output, const char* format, std::va_list args);
