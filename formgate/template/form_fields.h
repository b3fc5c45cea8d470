// The form's data fields and its required fields. ListFormFields writes one formatted line per
// field, in SORTORDER's order (a name listed twice, in any letter case, only at its first place)
// or else in map order without the layout directives;
// CheckRequiredFields lists the REQUIRED fields that are empty. Both only read the request.
// Lists of any length are handled whole.
#pragma once

#include <cstdio>
#include <string>

class CgiRequest;

// Line formats of the two listings: the plain-text mail body and the built-in result table.
inline constexpr const char* kMailBodyLineFormat = "%s:  %s\n";
inline constexpr const char* kResultRowFormat = "<TR><TD VALIGN=TOP><B>%s</B></TD><TD>%s</TD></TR>\n";

enum class FieldEscaping { kNone, kHtml };

// Writes lineFormat (two %s: name, then value) for every listed field. kHtml escapes both texts,
// for listings inside an HTML page; the mail body stays unescaped. Always 1.
int ListFormFields(const CgiRequest& request, std::FILE* output, const char* lineFormat,
                   FieldEscaping escaping = FieldEscaping::kNone);

// The number of REQUIRED fields that are absent or empty; when above 0, `message` is replaced by
// the HTML list of them (names HTML-escaped), else left as it was.
int CheckRequiredFields(const CgiRequest& request, std::string& message);
