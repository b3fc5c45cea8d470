// The condition of a template's `[EXPR]`: LEFT, an operator run of `<>=!` and RIGHT, compared as
// texts without regard to ASCII letter case, numbers as eight-digit texts. Operands of any
// length are compared whole. Only reads the request.
#pragma once

#include <string_view>

class CgiRequest;

// 1 when the condition holds, else 0; an unknown operator never holds.
int EvaluateCondition(const CgiRequest& request, std::string_view expression);
