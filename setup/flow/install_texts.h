// The longer texts of the installation sequence.
#pragma once

#include <string>

#include "setup/flow/message_request.h"

namespace setup {

// The four paragraphs of the directories dialog, each followed by two line ends.
std::string InstallDirsInstructions();

// "Exit Setup": asked before the directories dialog or the settings dialog gives up.
MessageRequest ExitSetupQuestion();

// Why formgate will find no settings: the file that could not be written and what to put in it.
std::string IniFailureText(const std::string& path, const std::string& reason);

}  // namespace setup
