#include "formgate/request/cgi_request.h"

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
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    }
    return decoded;
}
