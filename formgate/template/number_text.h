// Numbers as the template language reads and writes them: the leading decimal number of a text
// (anything else reads as 0), and the two fixed output forms.
#pragma once

#include <string>
#include <string_view>

// White space, sign, digits, point, digits, exponent: the decimal prefix; none gives 0. Hex
// forms, "inf" and "nan" are not numbers here.
double LeadingNumber(std::string_view text);

// The "%08d" form of a comparison operand.
std::string PaddedInteger(int value);

// The "%4.2f" form of a computed amount; infinities and NaN as "inf", "-inf" and "nan".
std::string FormatAmount(double value);
