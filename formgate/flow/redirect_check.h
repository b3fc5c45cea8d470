// The redirection check: with AllowedRedirects set, REDIRECT (when it will be used, that is
// without TEMPLATE_WEB) and REDIR_MISSING may only lead to a relative URL on the same site or to
// an http or https URL whose host is one of the allowed hosts (letter case aside, port ignored).
// The URL is read as a browser reads it (backslashes as slashes, tabs and line ends dropped), so
// "/\host" or "http:host" cannot slip past.
#pragma once

#include <string_view>

class CgiRequest;
struct Settings;

inline constexpr const char* kRedirectRefusedMessage = "This request names a redirection that is not allowed.";

// Whether `url` may be a redirection target under the allowed hosts (not empty).
bool RedirectAllowed(std::string_view url, std::string_view allowedHosts);

// 1 when every redirection of the request is allowed (or AllowedRedirects is empty), else 0.
int CheckRedirects(const CgiRequest& request, const Settings& settings);
