// The longer texts of the installation sequence. Paths and names in them are shown with control
// characters as \xHH.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/extract/extract_result.h"
#include "setup/flow/message_request.h"

namespace setup {

// The four paragraphs of the directories dialog, each followed by two line ends.
std::string InstallDirsInstructions();

// "Exit Setup": asked before the directories dialog or the settings dialog gives up.
MessageRequest ExitSetupQuestion();

// A directory that could not be made, with the system's text for the error and its number.
std::string CreateErrorText(const std::string& path, int code);

// A directory that was not made because a symbolic link holds its place.
std::string LinkRefusedText(const std::string& path);

// Why formgate will find no settings: the file that could not be written and what to put in it.
std::string IniFailureText(const std::string& path, const std::string& reason);

// A value for QUILPT.INI that holds a control character; `what` names the value.
std::string ControlCharacterText(const std::string& what);

// One cabinet that was not extracted whole.
struct CabinetFailure {
    std::string cabinetName;
    std::optional<ExtractFailure> failure;  // none: the extraction gave no detail
};

// Shown instead of the success message: each file that could not be extracted and why. Names from
// a cabinet are shown with control characters as \xHH.
std::string ExtractionFailureText(const std::vector<CabinetFailure>& failures);

// The success message, followed by the owner's files that were kept as NAME.old, if any.
std::string CompletionText(const std::vector<std::string>& keptAsOld);

}  // namespace setup
