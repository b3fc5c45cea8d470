// The template's `#NAME,OP,A,B#`: computes NAME op (A x B) in double precision and stores it in
// the form variable NAME as "%4.2f". A token that reads as a non-zero number is a constant, any
// other a variable name; B defaults to 1. Non-finite results are stored as "inf", "-inf", "nan".
#pragma once

#include <cstddef>
#include <string_view>

class CgiRequest;

// The expression work area: text beyond it is not read.
inline constexpr std::size_t kMaxExpression = 2000;

void ApplyArithmetic(CgiRequest& request, std::string_view expression);
