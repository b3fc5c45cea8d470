// The CGI headers and opening HTML of every page formgate builds itself (failure, not-found and
// built-in result pages): an optional "HTTP/1.0 200 OK" line for FULLHEAD, "Content-Type:
// text/html", and a <BODY> tag carrying BGCOLOR, BGIMAGE and TEXTCOLOR, HTML-escaped. A page
// with a status of its own begins with its Status line (for FULLHEAD its HTTP/1.0 line instead)
// and that status's extra header lines.
#pragma once

#include <cstdio>

#include "formgate/flow/http_status.h"

class CgiRequest;

// Always 1. `status` null: the page of the server's 200.
int WritePageHead(const CgiRequest& request, std::FILE* output, const AnswerStatus* status = nullptr);
