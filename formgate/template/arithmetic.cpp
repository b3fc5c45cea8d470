#include "formgate/template/arithmetic.h"

#include <array>
#include <string>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/number_text.h"
#include "platform/ascii.h"

namespace {

// The token's value when it is a non-zero number, else the value of the variable it names.
double OperandValue(const CgiRequest& request, std::string_view token) {
    const double constant = LeadingNumber(token);
    return constant != 0.0 ? constant : LeadingNumber(request.FormValueView(token));
}

// NAME, OP, A and B: the first four items of the expression, empty where it has fewer.
std::array<std::string_view, 4> ExpressionTokens(std::string_view expression) {
    std::array<std::string_view, 4> tokens;
    Tokenizer items(expression.substr(0, kMaxExpression), kListSeparators);
    for (std::string_view& token : tokens) {
        if (!items.Next(token)) break;
    }
    return tokens;
}

}  // namespace

void ApplyArithmetic(CgiRequest& request, std::string_view expression) {
    const auto [name, op, aToken, bToken] = ExpressionTokens(expression);

    double accumulator = LeadingNumber(request.FormValueView(name));
    const double a = OperandValue(request, aToken);
    double b = OperandValue(request, bToken);
    if (b == 0.0) {
        b = 1.0;
    }
    const double operand = a * b;
    switch (op.empty() ? '\0' : op.front()) {
    case '+': accumulator += operand; break;
    case '-': accumulator -= operand; break;
    case '*': accumulator = a * b * accumulator; break;
    case '/': accumulator /= operand; break;
    case '=': accumulator = operand; break;
    default: break;
    }
    request.SetFormValue(platform::AsciiUpper(name), FormatAmount(accumulator));
}
