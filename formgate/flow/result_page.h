// The answer to a processed request, in this priority: the page expanded from the web template
// (or the "Web Template File Not Found" page), a redirection to REDIRECT, or the built-in page
// that lists the fields sent. Form values in the built-in pages are HTML-escaped, and a LINKBACK
// with a scheme other than http, https, mailto or ftp gives no link.
#pragma once

#include <string>

class CgiRequest;

// Always 1.
int WriteResultPage(CgiRequest& request, const std::string& webTemplatePath);
