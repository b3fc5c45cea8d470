/*
 * Converts between text and the numbers of the template language. Reading marks off the decimal
 * prefix by hand and gives strtod only that part, because strtod alone would also accept
 * hexadecimal, "inf" and "nan"; 0x10 therefore reads as 0.
 */
#include "formgate/template/number_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    return i;
}

std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

bool IsSign(std::string_view text, std::size_t i) { return i < text.size() && (text[i] == '+' || text[i] == '-'); }

}  // namespace

double LeadingNumber(std::string_view text) {
    const std::size_t start = SkipSpace(text, 0);
    std::size_t i = IsSign(text, start) ? start + 1 : start;
    const std::size_t integerEnd = SkipDigits(text, i);
    bool anyDigit = integerEnd > i;
    i = integerEnd;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionEnd = SkipDigits(text, i + 1);
        // One digit on either side of the point is enough: "5." and ".5" are numbers, "." is not.
        anyDigit = anyDigit || fractionEnd > i + 1;
        i = fractionEnd;
    }
    if (!anyDigit) {
        return 0.0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t exponentStart = IsSign(text, i + 1) ? i + 2 : i + 1;
        const std::size_t exponentEnd = SkipDigits(text, exponentStart);
        // An exponent counts only when it has a digit: 12e+3 is 12000, while 12e+ stays 12.
        if (exponentEnd > exponentStart) {
            i = exponentEnd;
        }
    }
    // The copy supplies the terminating zero that strtod needs and a string_view does not promise.
    return std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
}

std::string PaddedInteger(int value) {
    char text[16];
    // The width includes the sign, so -5 becomes -0000005; longer numbers are not cut.
    std::snprintf(text, sizeof text, "%08d", value);
    return text;
}

std::string FormatAmount(double value) {
    // Handled before printf, whose own spelling of a NaN may carry a sign.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Large magnitudes have hundreds of digits, so the text is sized by a first formatting.
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%4.2f", value)), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another zero.
    std::snprintf(text.data(), text.size() + 1, "%4.2f", value);
    return text;
}
