#include "formgate/request/cgi_request.h"

#include <algorithm>
#include <cctype>

namespace {

// The digit value of a hexadecimal digit, and for any other character whatever the same formula
// gives; browsers never send those, but the result must stay the same byte for byte.
int DigitValue(unsigned char d) {
    return std::isdigit(d) ? d - '0' : std::toupper(d) - 55;
}

}  // namespace

std::string UrlDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Bytes that stand for themselves are copied a run at a time.
        const auto special = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                          [](char c) { return c == '+' || c == '%' || c == '\0'; });
        const auto runEnd = static_cast<std::size_t>(special - text.begin());
        decoded.append(text.substr(i, runEnd - i));
        if (runEnd == text.size()) break;
        i = runEnd;
        char c = text[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            int value = 16 * DigitValue(static_cast<unsigned char>(text[i + 1])) +
                        DigitValue(static_cast<unsigned char>(text[i + 2]));
            c = static_cast<char>(value & 0xFF);
            i += 2;
        }
        // Texts end at a zero byte everywhere in the system, so a decoded one ends the value.
        if (c == '\0') break;
        decoded += c;
        ++i;
    }
    return decoded;
}
