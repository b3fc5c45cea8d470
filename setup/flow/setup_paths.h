// Path rules of the installer: where its cabinets are, and how a chosen folder becomes the
// directory to create (the sub-directory name appended with exactly one separator).
#pragma once

#include <string>

namespace setup {

// The directory created in the folder chosen for the sample forms.
inline constexpr const char* kSamplesSubdir = "Samples";

// The path cut after its last '/', which stays; "" when the path has none.
std::string StripFileName(const std::string& programPath);

// folder + "/" + subdir, without doubling a separator that folder already ends in.
std::string AppendSubdirectory(const std::string& folder, const std::string& subdir);

}  // namespace setup
