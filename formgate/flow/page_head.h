// The CGI headers and opening HTML of every page formgate builds itself (failure, not-found and
// built-in result pages): an optional "HTTP/1.0 200 OK" line for FULLHEAD, "Content-Type:
// text/html" with the pages' charset, and a <BODY> tag carrying BGCOLOR, BGIMAGE and TEXTCOLOR,
// HTML-escaped. A page with a status of its own begins with its Status line (for FULLHEAD its
// HTTP/1.0 line instead) and that status's extra header lines.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "formgate/flow/http_status.h"

class CgiRequest;

// "text/html; charset=<charset>", or "text/html" alone when the charset is empty.
std::string HtmlContentType(std::string_view charset);

// Always 1. `status` null: the page of the server's 200.
int WritePageHead(const CgiRequest& request, std::string_view charset, std::FILE* output,
                  const AnswerStatus* status = nullptr);
