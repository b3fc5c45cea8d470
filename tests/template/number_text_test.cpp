/*
 * Compares the template language's number formatting and reading with the C library's.
 * FormatAmount is held to "%4.2f", PaddedInteger to "%08d" and LeadingNumber to strtod, first on
 * chosen edge cases and then, for amounts and decimals, on random ones. The generators have fixed
 * seeds, so a failure comes back on the next run. Where the language departs from the library, the
 * expected results are written out by hand.
 */
#include "formgate/template/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

// The C library's forms are the reference: the template language has always written them so.
std::string PrintfAmount(double value) {
    // The largest double has 309 digits before the point; with sign, point, two decimals and the
    // terminator it still fits.
    char text[512];
    std::snprintf(text, sizeof text, "%4.2f", value);
    return text;
}

std::string PrintfPadded(int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%08d", value);
    return text;
}

TEST(NumberText, AmountsAreWrittenAsPrintfWritesThem) {
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal value and gives 2.67.
    const double cases[] = {0.0, -0.0, 0.004, 0.005, 0.015, 0.025, 0.125, 0.375, 2.675, 1.005, -0.001, -0.005,
                            -2.5, 13.0, 1e3, 99.995, 1234567.125, 0.1 + 0.2, 1e15 + 0.125, 9007199254740993.0,
                            1e17 - 16, 1e17, 1e17 + 16, 1.7976931348623157e308, -1e300, DBL_MIN, DBL_TRUE_MIN,
                            -DBL_TRUE_MIN, 5e-3, std::nextafter(0.005, 1.0), std::nextafter(0.005, 0.0)};
    for (double value : cases) EXPECT_EQ(FormatAmount(value), PrintfAmount(value)) << value;
}

TEST(NumberText, AmountsOfEveryMagnitudeMatchPrintf) {
    std::mt19937_64 random(22);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> exponent(-30.0, 19.0);
    for (int i = 0; i < 200000; ++i) {
        double value = 0.0;
        if (i % 2 == 0) {
            // Drawing the exponent rather than the value makes tiny amounts, which round to zero,
            // as frequent as huge ones.
            value = std::pow(10.0, exponent(random)) * (i % 4 == 0 ? -1.0 : 1.0);
        } else {
            // Exact ties and their neighbours: multiples of 1/8 and 1/1024 around the cents.
            value = static_cast<double>(bits(random) % 100000000) / (i % 3 == 0 ? 8.0 : 1024.0);
            if (i % 5 == 0) value = std::nextafter(value, i % 10 == 0 ? 0.0 : 1e300);
        }
        ASSERT_EQ(FormatAmount(value), PrintfAmount(value)) << std::hexfloat << value;
    }
}

TEST(NumberText, SpecialAmounts) {
    EXPECT_EQ(FormatAmount(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(FormatAmount(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(FormatAmount(std::nan("")), "nan");
    // The sign of a NaN is dropped. printf may write "-nan" here, so this case is not compared
    // with it.
    EXPECT_EQ(FormatAmount(-std::nan("")), "nan");
}

TEST(NumberText, PaddedIntegersMatchPrintf) {
    // The width of eight counts the sign: -12 becomes -0000012. Longer numbers are not cut, so
    // -12345678 keeps its nine characters.
    const int cases[] = {0, 1, -1, 7, 12, -12, 1234567, -1234567, 12345678, -12345678, 99999999, 100000000,
                         INT_MAX, INT_MIN, INT_MIN + 1};
    for (int value : cases) EXPECT_EQ(PaddedInteger(value), PrintfPadded(value)) << value;
}

// Reading stops at the first character that cannot continue a decimal number: "1e" gives 1 and
// "1,5" gives 1. Unlike strtod, hexadecimal, "inf" and "nan" are not understood, so "0x10" gives
// the 0 before the x.
TEST(NumberText, LeadingNumbersReadAsStrtodReadsTheirPrefix) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0},          {"abc", 0.0},      {"  12abc", 12.0}, {"+2.5", 2.5},        {"-.5", -0.5},
        {"5.", 5.0},        {".", 0.0},        {"+", 0.0},        {"1e3", 1000.0},      {"1e", 1.0},
        {"1e+", 1.0},       {"2E-2x", 0.02},   {"0x10", 0.0},     {"inf", 0.0},         {"nan", 0.0},
        {"\t\n 7", 7.0},    {"1,5", 1.0},      {"00012", 12.0},   {"-0", -0.0},         {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL}, {"1e-400", 0.0}, {"2.5e-320", 2.5e-320},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.expected) << c.text;
        // -0.0 equals 0.0, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(LeadingNumber(c.text)), std::signbit(c.expected)) << c.text;
    }
}

TEST(NumberText, LongAndRandomDecimalsReadAsStrtod) {
    std::mt19937_64 random(22);
    // Up to 40 digits is more than a double can hold, and the exponents reach past its range at
    // both ends, so rounding, overflow and underflow all occur.
    std::uniform_int_distribution<int> digit(0, 9), length(1, 40), exponent(-330, 310);
    for (int i = 0; i < 50000; ++i) {
        std::string text = i % 2 == 0 ? "-" : "";
        for (int n = length(random); n > 0; --n) text += static_cast<char>('0' + digit(random));
        // The position always falls after a digit and within the text: "5" becomes "5." and "123"
        // becomes "12.3".
        if (i % 3 == 0) text.insert(text.size() / 2 + 1, ".");
        if (i % 4 == 0) text += "e" + std::to_string(exponent(random));
        const double expected = std::strtod(text.c_str(), nullptr);
        const double read = LeadingNumber(text);
        ASSERT_TRUE(read == expected && std::signbit(read) == std::signbit(expected)) << text;
    }
}

}  // namespace
