// The listing of the form's data fields, the body of the mail and the table of the built-in
// result page: one formatted line per field, in SORTORDER's order (a name listed twice, in any
// letter case, only at its first place) or else in map order without
// the layout directives. The fields a form's section set, and its FORM, are never listed. It only
// reads the request; lists of any length are handled whole. The webhooks take the same fields in
// the same order.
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

// Whether the request's field of this name (any letter case) steers formgate rather than being the
// visitor's data: a directive (RECIPIENT, SUBJECT, REDIRECT, ...), a value its form's section set,
// or the FORM that chose the section.
bool IsSteeringField(const CgiRequest& request, std::string_view name);

