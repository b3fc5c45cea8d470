/*
 * Decides a template condition in three steps: the expression is split at its first run of
 * operator characters, both operands are turned into texts, and their three-way comparison is
 * looked up in a table of operators. Numbers are padded with zeros so that text order agrees with
 * numeric order for non-negative values of up to eight digits: 9 and 10 compare as 00000009 and
 * 00000010.
 */
#include "formgate/template/condition.h"

#include <algorithm>
#include <array>
#include <string>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/number_text.h"
#include "platform/ascii.h"

namespace {

constexpr std::string_view kOperatorCharacters = "<>=!";

// A leading number is enough, so "12 apples" counts as 12. Zero does not count as numeric.
bool IsNumeric(std::string_view operand) { return platform::LeadingInt(operand) != 0; }

bool IsQuoted(std::string_view operand) {
    return !operand.empty() && operand.front() == '"' && operand.back() == '"';
}

// A number as its eight-digit text, a quoted text without its quotes, a name as its variable's
// value (itself an eight-digit text when it starts with a non-zero number).
std::string ComparisonText(const CgiRequest& request, std::string_view operand) {
    if (IsNumeric(operand)) {
        return PaddedInteger(platform::LeadingInt(operand));
    }
    if (IsQuoted(operand)) {
        // Skips all opening quotes, then stops at the next one. The min keeps the start in range
        // for an operand made of quotes alone, which gives empty text.
        const std::string_view inner = operand.substr(std::min(operand.find_first_not_of('"'), operand.size()));
        return std::string(inner.substr(0, inner.find('"')));
    }
    const std::string value = request.GetFormValue(operand);
    return IsNumeric(value) ? PaddedInteger(platform::LeadingInt(value)) : value;
}

// Folding to lower case also settles where '_' sorts: before the letters. Bytes from 0x80 up stay
// as they are and, being unsigned, sort after ASCII.
unsigned char FoldCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// -1, 0 or 1; a text that is a prefix of the other is the smaller.
int CompareIgnoringCase(std::string_view left, std::string_view right) {
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const unsigned char l = FoldCase(left[i]);
        const unsigned char r = FoldCase(right[i]);
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    if (left.size() == right.size()) {
        return 0;
    }
    return left.size() < right.size() ? -1 : 1;
}

// One operator and its answer for each outcome of the comparison. Operators are matched whole, so
// a run such as "===" finds no rule and does not hold.
struct OperatorRule {
    std::string_view op;
    bool whenLess;
    bool whenEqual;
    bool whenGreater;
};

constexpr std::array<OperatorRule, 9> kOperatorRules = {{
    {"=", false, true, false},
    {"==", false, true, false},
    {"<", true, false, false},
    {">", false, false, true},
    {"<=", true, true, false},
    {">=", false, true, true},
    {"<>", true, false, true},
    {"><", true, false, true},
    {"!=", true, false, true},
}};

int OperatorHolds(std::string_view op, int outcome) {
    for (const OperatorRule& rule : kOperatorRules) {
        if (rule.op == op) {
            return (outcome < 0 ? rule.whenLess : outcome == 0 ? rule.whenEqual : rule.whenGreater) ? 1 : 0;
        }
    }
    return 0;
}

}  // namespace

int EvaluateCondition(const CgiRequest& request, std::string_view expression) {
    const std::string_view text = Trim(expression, kWhiteSpace);
    const std::size_t operatorStart = text.find_first_of(kOperatorCharacters);
    const std::string_view left = Trim(text.substr(0, operatorStart), kWhiteSpace);
    std::string_view op;
    std::string_view right;
    if (operatorStart != std::string_view::npos) {
        // The whole run is taken as one operator: QTY<=5 splits into QTY, <= and 5. The min covers
        // an expression that ends in its operator.
        const std::size_t operatorEnd = std::min(text.find_first_not_of(kOperatorCharacters, operatorStart), text.size());
        op = text.substr(operatorStart, operatorEnd - operatorStart);
        right = Trim(text.substr(operatorEnd), kWhiteSpace);
    }
    // With nothing on the right this is a test of the left side alone, even when an operator was
    // written. Comparing with empty text takes a quoted "" on the right. A bare name that fails
    // the test falls through with an empty operator, which matches no rule and gives 0.
    if (right.empty() && (IsNumeric(left) || IsQuoted(left) || request.HasFormValue(left))) {
        return 1;
    }
    return OperatorHolds(op, CompareIgnoringCase(ComparisonText(request, left), ComparisonText(request, right)));
}
