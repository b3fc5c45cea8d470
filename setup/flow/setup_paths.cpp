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

}  // namespace setup
