/*
 * Letter case is changed and compared through one range test on a to z, so the C locale has no
 * influence; the functions work byte by byte and keep no state between calls.
 */
#include "platform/ascii.h"

#include <climits>

namespace platform {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = Upper(c);
    return upper;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

int LeadingInt(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps a long run of digits from overflowing the long long, while
        // 2147483648 itself still passes, so that "-2147483648" gives exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool IsControl(char c) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass for a control character
    // without this cast.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string ShowControls(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (!IsControl(c)) {
            shown.push_back(c);
            continue;
        }
        auto byte = static_cast<unsigned char>(c);
        // The high four bits give the first digit, the low four the second: a tab, 0x09, becomes
        // \x09.
        shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
    return shown;
}

}  // namespace platform
