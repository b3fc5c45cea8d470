/*
 * Splits and joins paths purely as text, without looking at the file system.
 */
#include "setup/flow/setup_paths.h"

namespace setup {

std::string StripFileName(const std::string& programPath) {
    std::size_t slash = programPath.rfind('/');
    return slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
}

std::string AppendSubdirectory(const std::string& folder, const std::string& subdir) {
    if (!folder.empty() && folder.back() == '/') return folder + subdir;
    return folder + "/" + subdir;
}

ChosenDirectory SplitChosenDirectory(const std::string& path) {
    // Trailing slashes go first, since they would leave an empty name; a lone "/" stays.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    ChosenDirectory chosen;
    // Below, a slash at position 0 needs its own case: "/srv" must give the folder "/", not an
    // empty text.
    if (slash == std::string::npos) chosen = {".", trimmed};
    else chosen = {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
    if (chosen.name.empty() || chosen.name == "." || chosen.name == "..") chosen = {trimmed, ""};
    return chosen;
}

}  // namespace setup
