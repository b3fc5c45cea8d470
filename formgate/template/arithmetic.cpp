/*
 * Evaluates one template calculation: the target variable's current number is combined with the
 * product of two operands and written back as formatted text. With TOTAL at 10 and PRICE at 2.5,
 * TOTAL,+,PRICE,3 stores 17.50.
 */
#include "formgate/template/arithmetic.h"

#include <string>
#include <vector>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/number_text.h"
#include "platform/ascii.h"
#include "platform/text_limit.h"

namespace {

// The token's value when it is a non-zero number, else the value of the variable it names.
double OperandValue(const CgiRequest& request, std::string_view token) {
    const double constant = LeadingNumber(token);
    return constant != 0.0 ? constant : LeadingNumber(request.GetFormValue(token));
}

}  // namespace

void ApplyArithmetic(CgiRequest& request, std::string_view expression) {
    const std::string workArea = platform::CutText(expression, kMaxExpression);
    const std::vector<std::string_view> tokens = SplitItems(workArea, kListSeparators);
    // A missing token reads as empty text, so short expressions need no length checks.
    auto token = [&](std::size_t i) { return i < tokens.size() ? tokens[i] : std::string_view(); };
    const std::string_view name = token(0);
    const std::string_view op = token(1);

    double accumulator = LeadingNumber(request.GetFormValue(name));
    const double a = OperandValue(request, token(2));
    double b = OperandValue(request, token(3));
    // B counts as 1 when it is missing, not a number or zero, so it never cancels A.
    if (b == 0.0) {
        b = 1.0;
    }
    const double operand = a * b;
    // Only the first character of the operator counts. An unknown one leaves the number unchanged,
    // yet it is still stored again in the fixed form, so 5 becomes 5.00.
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
