// The longer texts of the installation sequence.
#pragma once

#include <string>

namespace setup {

// The four paragraphs of the directories dialog, each followed by two line ends.
std::string InstallDirsInstructions();

// Why formgate will find no settings: the file that could not be written and what to put in it.
std::string IniFailureText(const std::string& path, const std::string& reason);

}  // namespace setup
