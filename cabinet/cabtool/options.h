// cabtool's command line, and its exit statuses.
#pragma once

#include <string>
#include <vector>

namespace cabtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCabinetFailed = 1;  // a cabinet could not be read or decoded, or a write failed
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFilesSkipped = 3;   // everything else done, but some selected files were not
                                              // written, or a pattern matched no file

enum class Command { List, Extract, Test };

struct Options {
    Command command = Command::List;
    std::string cabinet;
    std::string directory = ".";
    std::vector<std::string> patterns;
    bool toStdout = false;
    bool lowercase = false;
    bool ignoreCase = false;  // patterns match without regard to letter case
    bool quiet = false;
    bool overwrite = false;
};

// "dir/" for "dir/x.cab", "" for "x.cab".
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

}  // namespace cabtool
