// The installation sequence: confirmation, licence, the directories loop that creates the
// executables directory (and any missing folder above it) with its template sub-directories and
// extracts the main cabinet, the samples extraction, the mail settings, QUILPT.INI, and the
// success message with the read-me, or a stop message when a file could not be extracted.
// Created directories and extracted files are never removed.
#pragma once

#include "setup/flow/installer_ui.h"

namespace setup {

enum class InstallationOutcome {
    kCompleted,  // everything installed, QUILPT.INI written
    kCancelled,  // the user ended setup before the end
    kFailed,     // a file could not be extracted or QUILPT.INI not written
};

InstallationOutcome RunInstallation(InstallerUi& ui);

}  // namespace setup
