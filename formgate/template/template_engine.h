// The template engine: expands a template stream onto an output stream, substituting form
// (`%NAME%`) and environment (`^NAME^`) variables HTML-escaped, computing numbers (`#...#`),
// showing blocks (`{...}`) by conditions (`[...]`), including files (`+FILE+`) up to
// kMaxIncludeDepth calls deep and setting the pending attachment path (`*PATH*`).
// A block that follows no condition at its level is shown.
#pragma once

#include <cstdio>
#include <string>

class CgiRequest;

// ProcessTemplate calls in progress at most; a deeper include writes a message instead.
inline constexpr int kMaxIncludeDepth = 10;

// The template file at `path` opened for reading; nullptr when it cannot be opened or is no
// regular file (directories, devices and pipes are not templates).
std::FILE* OpenTemplateFile(const std::string& path);

// Expands the whole of `templateStream`, which stays open. Always 1.
int ProcessTemplate(CgiRequest& request, std::FILE* templateStream, std::FILE* output);
