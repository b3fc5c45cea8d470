// The answer to a processed request, in this priority: the page expanded from the web template
// (or the "Web Template File Not Found" page), a redirection to REDIRECT, or the built-in page
// that lists the fields sent. Form values in the built-in pages are HTML-escaped, and a LINKBACK
// with a scheme other than http, https, mailto or ftp gives no link.
#pragma once

#include <string>
#include <string_view>

class CgiRequest;

// Pages formgate writes say `charset` (none when it is empty). Always 1.
int WriteResultPage(CgiRequest& request, std::string_view charset, const std::string& webTemplatePath);
