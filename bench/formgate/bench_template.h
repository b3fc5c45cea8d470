// The files of the template benchmark case: a 200-line web template that uses every directive
// of the template language, and the small template it includes, both under the default
// template directory of the working directory.
#pragma once

#include <string>
#include <utility>
#include <vector>

// (path relative to the working directory, content) pairs.
std::vector<std::pair<std::string, std::string>> BenchTemplateFiles();

// The form directives that make formgate answer with that template and send no mail.
inline constexpr const char* kBenchTemplateDirectives = "DISABLE_MAIL=1&TEMPLATE_WEB=bench.htm&QTY=12&PRICE=2.5";
