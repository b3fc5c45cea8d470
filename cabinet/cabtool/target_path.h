// Turns a name stored in a cabinet into a path below the target directory: '\' becomes '/',
// optionally lower case, and a name that is empty, absolute or has ".." parts is refused, so
// nothing is ever written outside the target directory.
#pragma once

#include <optional>
#include <string>

namespace cabtool {

// The relative path for `stored`, or nothing when the name must be refused.
std::optional<std::string> RelativePathOf(const std::string& stored, bool lowercase);

// Creates every directory on the way to the file `path` that does not exist yet; false on failure.
bool CreateParentDirectories(const std::string& path);

}  // namespace cabtool
