// The installation sequence: confirmation, licence, the directories loop that creates the
// executables directory with its template sub-directories and extracts the main cabinet, the
// samples extraction, the mail settings, QUILPT.INI, the success message and the read-me.
// It always completes; created directories and extracted files are never removed.
#pragma once

#include "setup/flow/installer_ui.h"

namespace setup {

void RunInstallation(InstallerUi& ui);

}  // namespace setup
