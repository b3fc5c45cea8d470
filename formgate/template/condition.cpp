#include "formgate/template/condition.h"

#include <algorithm>
#include <array>
#include <string>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/number_text.h"
#include "platform/ascii.h"

namespace {

// The characters an operator is made of.
bool IsOperatorCharacter(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }

// A leading number is enough, so "12 apples" counts as 12. Zero does not count as numeric.
bool IsNumeric(std::string_view operand) { return platform::LeadingInt(operand) != 0; }

bool IsQuoted(std::string_view operand) {
    return !operand.empty() && operand.front() == '"' && operand.back() == '"';
}

// A number as its eight-digit text, a quoted text without its quotes, a name as its variable's
// value (itself an eight-digit text when it starts with a non-zero number). The eight-digit
// texts are kept in `number`.
std::string_view ComparisonText(const CgiRequest& request, std::string_view operand, std::string& number) {
    if (const int value = platform::LeadingInt(operand); value != 0) {
        return number = PaddedInteger(value);
    }
    if (IsQuoted(operand)) {
        const std::string_view inner = operand.substr(std::min(operand.find_first_not_of('"'), operand.size()));
        return inner.substr(0, inner.find('"'));
    }
    const std::string_view text = request.FormValueView(operand);
    if (const int value = platform::LeadingInt(text); value != 0) {
        return number = PaddedInteger(value);
    }
    return text;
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
    const auto operatorStart = std::find_if(text.begin(), text.end(), IsOperatorCharacter);
    const auto operatorEnd = std::find_if_not(operatorStart, text.end(), IsOperatorCharacter);
    const std::string_view left = Trim(std::string_view(text.begin(), operatorStart), kWhiteSpace);
    const std::string_view op(operatorStart, operatorEnd);
    const std::string_view right = Trim(std::string_view(operatorEnd, text.end()), kWhiteSpace);
    if (right.empty() && (IsNumeric(left) || IsQuoted(left) || request.HasFormValue(left))) {
        return 1;
    }
    std::string leftNumber;
    std::string rightNumber;
    return OperatorHolds(op, CompareIgnoringCase(ComparisonText(request, left, leftNumber),
                                                 ComparisonText(request, right, rightNumber)));
}
