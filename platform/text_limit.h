// Fixed text limits shared by every module, and the one way to cut a text to such a limit.
// Paths, host names and profile values keep at most kMaxPath characters; formatted entries are
// built through FormatLimited so that no caller sizes a raw buffer by hand.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxPath = 259;

// The first `limit` characters of `text` (all of it when shorter).
std::string CutText(std::string_view text, std::size_t limit);

// printf-style formatting, cut to `limit` characters.
std::string FormatLimited(std::size_t limit, const char* format, std::va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace platform
