// Path rules of the installer: where its cabinets are, how a chosen folder becomes the directory
// to create (the sub-directory name appended with exactly one separator), and back.
#pragma once

#include <string>

namespace setup {

// The directory created in the folder chosen for the sample forms.
inline constexpr const char* kSamplesSubdir = "Samples";

// The path cut after its last '/', which stays; "" when the path has none.
std::string StripFileName(const std::string& programPath);

// folder + "/" + subdir, without doubling a separator that folder already ends in.
std::string AppendSubdirectory(const std::string& folder, const std::string& subdir);

// A chosen directory as the folder it is made in and its own name: "/srv/cgi/QPLite/" gives
// "/srv/cgi" and "QPLite", "QPLite" gives "." and "QPLite". The name is "" (the folder is the whole
// path) for "/" and for a path that ends in "." or "..".
struct ChosenDirectory {
    std::string folder;
    std::string name;
};
ChosenDirectory SplitChosenDirectory(const std::string& path);

}  // namespace setup
