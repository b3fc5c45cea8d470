// Whole-file helpers for tests: write bytes to a file, read a file back, ask whether it exists,
// list a directory.
// Failures abort the test program with a message, since a test cannot go on without its files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fgtest {

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);  // "" when the file is missing
bool FileExists(const std::string& path);
// The names in a directory, sorted, without "." and ".."; empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace fgtest
