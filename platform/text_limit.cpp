/*
 * Cuts text by bytes, either directly or after formatting it in two passes, one to measure and one
 * to write.
 */
#include "platform/text_limit.h"

#include <cstdio>

namespace platform {

std::string CutText(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

std::string FormatLimited(std::size_t limit, const char* format, std::va_list args) {
    std::va_list measure;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // second pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is the string's own terminator, where vsnprintf puts its zero.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace platform
