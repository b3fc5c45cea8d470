// Python's standard library as an independent judge of the mail formats: runs a short script with
// bytes on its standard input and returns what it prints.
#pragma once

#include <string>

std::string RunPython(const std::string& script, const std::string& input);
