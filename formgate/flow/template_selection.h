// Template selection: TEMPLATE_WEB names a file inside the template directory. The path is the
// directory text directly followed by the name; a name holding ".." gives no path at all, so it
// can never climb out of the directory (the response then reports the template as not found).
#pragma once

#include <string>

class CgiRequest;
struct Settings;

// Sets webTemplatePath (empty when the form names no usable template). Always 1.
int SelectTemplates(const CgiRequest& request, const Settings& settings, std::string& webTemplatePath);
