// The texts of the files one page includes, each read once: a page that includes the same part
// many times would otherwise open, examine, read and close it at every include. A file is kept
// when its size is known and small (a file of the /proc kind, which shows no size, is read anew
// at each include), within a limit for the whole page; any other file is read as it comes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>

inline constexpr std::size_t kMaxKeptInclude = 64 * 1024;
inline constexpr std::size_t kMaxKeptIncludes = 1024 * 1024;

class IncludedTexts {
public:
    // A stream over the text of the template file at `path`, for the caller to close; nullptr
    // when the file cannot be opened or is no regular file.
    std::FILE* Open(const std::string& path);

private:
    std::unordered_map<std::string, std::string> texts_;  // by the path as the page names it
    std::size_t keptBytes_ = 0;
};
