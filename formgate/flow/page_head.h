// The CGI headers and opening HTML of every page formgate builds itself (failure, not-found and
// built-in result pages): an optional "HTTP/1.0 200 OK" line for FULLHEAD, "Content-Type:
// text/html", and a <BODY> tag carrying BGCOLOR, BGIMAGE and TEXTCOLOR, HTML-escaped.
#pragma once

#include <cstdio>

class CgiRequest;

// Always 1.
int WritePageHead(const CgiRequest& request, std::FILE* output);
