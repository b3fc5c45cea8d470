// The one HTML escaper of formgate: every form value, form-supplied name and environment value
// that formgate writes into an HTML page goes through it. Texts of the system's own (tags,
// headings) and the plain-text mail body do not.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// `&`, `<`, `>`, `"` and `'` as entities; every other byte unchanged.
std::string EscapeHtml(std::string_view text);

// The escaped text appended to `out`, or written to a stream without a copy of it.
void AppendEscapedHtml(std::string& out, std::string_view text);
void WriteEscapedHtml(std::FILE* output, std::string_view text);
