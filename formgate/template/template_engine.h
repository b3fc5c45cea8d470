// The template engine: expands a template stream onto an output stream, substituting form
// (`%NAME%`) and environment (`^NAME^`) variables HTML-escaped, computing numbers (`#...#`),
// showing blocks (`{...}`) by conditions (`[...]`), including files (`+FILE+`) up to
// kMaxIncludeDepth calls deep and setting the pending attachment path (`*PATH*`).
// A block that follows no condition at its level is shown.
#pragma once

#include <cstdio>

class CgiRequest;

// Templates of a page in expansion at once, the page itself counted; a deeper include writes a
// message instead.
inline constexpr int kMaxIncludeDepth = 10;

// Expands the whole of `templateStream`, which stays open, as one page: a file the page includes
// several times is read once (included_texts.h). Always 1.
int ProcessTemplate(CgiRequest& request, std::FILE* templateStream, std::FILE* output);
