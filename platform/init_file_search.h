// The search for the initialisation file: the running program's directory, the current
// directory, /etc, then every directory of PATH; the first match wins. Within a directory the
// file name matches without regard to letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Full path of `name` (with `extension` added when the name has none), or the empty text when no
// directory holds it or the path would be longer than kMaxPath.
std::string SearchInitFile(std::string_view name, std::string_view extension);
// The same search as a program in `programDirectory` would make it.
std::string SearchInitFile(std::string_view name, std::string_view extension, const std::string& programDirectory);

// The directories that search looks into, in order (an empty entry is skipped).
std::vector<std::string> InitFileDirectories(const std::string& programDirectory);
// The search in the given directories, in order.
std::string SearchInitFileIn(std::string_view name, std::string_view extension,
                             const std::vector<std::string>& directories);

}  // namespace platform
