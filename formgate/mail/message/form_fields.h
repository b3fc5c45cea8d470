// The listing of the form's data fields, the body of the mail and the table of the built-in
// result page: one formatted line per field, in SORTORDER's order (a name listed twice, in any
// letter case, only at its first place) or else in map order without
// the layout directives. It only reads the request; lists of any length are handled whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string_view>

class CgiRequest;

// The line format of the plain-text mail body.
inline constexpr const char* kMailBodyLineFormat = "%s:  %s\n";

enum class FieldEscaping { kNone, kHtml };

// Writes lineFormat (two %s: name, then value) for every listed field. kHtml escapes both texts,
// for listings inside an HTML page; the mail body stays unescaped. Always 1.
int ListFormFields(const CgiRequest& request, std::FILE* output, const char* lineFormat,
                   FieldEscaping escaping = FieldEscaping::kNone);

// Calls `visit` with the name and value of every listed field, in the listing's order.
void ForEachListedField(const CgiRequest& request,
                        const std::function<void(std::string_view name, std::string_view value)>& visit);

// Whether a field of this name (any letter case) is a directive that steers formgate (RECIPIENT,
// SUBJECT, REDIRECT, ...) rather than the visitor's data.
bool IsFormDirective(std::string_view name);

