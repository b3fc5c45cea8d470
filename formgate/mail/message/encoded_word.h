// RFC 2047 encoded words ("=?charset?B?...?="): a text becomes a run of words of at most
// kMaxEncodedWord characters each, cut only between characters, so each word decodes on its own
// and the run decodes to exactly the bytes given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxEncodedWord = 75;

// Whether a header text holds a byte outside ASCII.
bool HasEightBitByte(std::string_view text);

// Whether a header text can go out only as encoded words: a byte outside ASCII, or a control
// character other than the tab, which no header may carry raw.
bool NeedsEncodedWords(std::string_view text);

// The words for `text` in `charset`; the first is at most `firstWordLimit` characters long (so it
// fits the rest of a header's first line, but always room for one character), the others at most
// kMaxEncodedWord. An empty text gives no words.
std::vector<std::string> EncodeWords(std::string_view text, std::string_view charset,
                                     std::size_t firstWordLimit = kMaxEncodedWord);
