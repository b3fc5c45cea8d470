// The CGI headers and opening HTML of every page formgate builds itself (failure, not-found and
// built-in result pages): an optional "HTTP/1.0 200 OK" line for FULLHEAD, "Content-Type:
// text/html" with the pages' charset, and a <BODY> tag carrying BGCOLOR, BGIMAGE and TEXTCOLOR,
// HTML-escaped.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class CgiRequest;

// "text/html; charset=<charset>", or "text/html" alone when the charset is empty.
std::string HtmlContentType(std::string_view charset);

// Always 1.
int WritePageHead(const CgiRequest& request, std::string_view charset, std::FILE* output);
