#include "formgate/template/number_text.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ascii.h"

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

// Up to 15 significant digits make an exact double, and so does every power of ten up to 1e22.
constexpr int kExactDigits = 15;
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// The value of a decimal number as strtod reads it: sign, digits, point, digits, exponent. When
// the digits and the power of ten are exact doubles, one multiplication or division rounds
// correctly, as strtod does (Clinger's fast path); any other number is left to strtod.
double DecimalValue(std::string_view number) {
    std::size_t i = IsSign(number, 0) ? 1 : 0;
    std::uint64_t digits = 0;
    int significantDigits = 0;
    int powerOfTen = 0;
    bool inFraction = false;
    for (; i < number.size() && (IsDigit(number[i]) || number[i] == '.'); ++i) {
        if (number[i] == '.') {
            inFraction = true;
            continue;
        }
        if (digits != 0 || number[i] != '0') {
            digits = digits * 10 + static_cast<std::uint64_t>(number[i] - '0');
            ++significantDigits;
        }
        if (inFraction) {
            --powerOfTen;
        }
    }
    const std::string_view exponent = i < number.size() ? number.substr(i + 1) : std::string_view();
    const long long power = powerOfTen + static_cast<long long>(platform::LeadingInt(exponent));
    if (significantDigits <= kExactDigits && power >= -kLargestExactPower && power <= kLargestExactPower) {
        const auto value = static_cast<double>(digits);
        const double magnitude =
            power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
        return number.front() == '-' ? -magnitude : magnitude;
    }
    return std::strtod(std::string(number).c_str(), nullptr);
}

// The decimal digits of `value` written before `end`; returns where they begin.
char* DigitsBefore(char* end, std::uint64_t value) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

// |value| x 100 rounded to the nearest integer, ties to even, as printf rounds the exact binary
// value; false when that does not fit in 64 bits.
bool HundredthsOf(double magnitude, std::uint64_t& hundredths) {
    constexpr double kLimit = 1e17;  // 1e17 x 100 stays below 2^64
    if (!(magnitude < kLimit)) {
        return false;
    }
    // magnitude = mantissa x 2^shift exactly, from the fields of the IEEE double.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t mantissa = biasedExponent == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int shift = (biasedExponent == 0 ? 1 : biasedExponent) - 1075;
    if (shift >= 0) {
        hundredths = (mantissa << shift) * 100;  // an integer below 1e17
        return true;
    }
    const std::uint64_t scaled = mantissa * 100;  // below 2^60
    if (shift <= -61) {
        hundredths = 0;  // below a half
        return true;
    }
    const int drop = -shift;
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    const std::uint64_t rest = scaled & ((half << 1) - 1);
    hundredths = scaled >> drop;
    if (rest > half || (rest == half && (hundredths & 1) != 0)) {
        ++hundredths;
    }
    return true;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    const std::size_t start = SkipSpace(text, 0);
    std::size_t i = IsSign(text, start) ? start + 1 : start;
    const std::size_t integerEnd = SkipDigits(text, i);
    bool anyDigit = integerEnd > i;
    i = integerEnd;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fractionEnd = SkipDigits(text, i + 1);
        anyDigit = anyDigit || fractionEnd > i + 1;
        i = fractionEnd;
    }
    if (!anyDigit) {
        return 0.0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t exponentStart = IsSign(text, i + 1) ? i + 2 : i + 1;
        const std::size_t exponentEnd = SkipDigits(text, exponentStart);
        if (exponentEnd > exponentStart) {
            i = exponentEnd;
        }
    }
    return DecimalValue(text.substr(start, i - start));
}

std::string PaddedInteger(int value) {
    // "%08d": at least eight characters, the sign counted, zeros between sign and digits.
    constexpr std::size_t kWidth = 8;
    char digits[16];
    char* const end = digits + sizeof digits;
    const auto magnitude = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(value)));
    const char* const first = DigitsBefore(end, magnitude);
    const std::size_t length = static_cast<std::size_t>(end - first) + (value < 0 ? 1 : 0);
    std::string text = value < 0 ? "-" : "";
    text.append(length < kWidth ? kWidth - length : 0, '0');
    text.append(first, static_cast<std::size_t>(end - first));
    return text;
}

std::string FormatAmount(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    std::uint64_t hundredths = 0;
    if (HundredthsOf(std::fabs(value), hundredths)) {
        // "%4.2f" of a finite value: the width never pads, as "0.00" already has four characters.
        char digits[24];
        char* const end = digits + sizeof digits;
        char* first = end - 2;
        first[0] = static_cast<char>('0' + hundredths / 10 % 10);
        first[1] = static_cast<char>('0' + hundredths % 10);
        *--first = '.';
        first = DigitsBefore(first, hundredths / 100);
        if (std::signbit(value)) {
            *--first = '-';
        }
        return std::string(first, end);
    }
    // Large magnitudes have hundreds of digits, so the text is sized by a first formatting.
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%4.2f", value)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%4.2f", value);
    return text;
}
