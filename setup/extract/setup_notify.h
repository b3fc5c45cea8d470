// The notify callback that setup gives the cabinet reader. Every file goes below targetDir (open
// as the extraction host's tree) under its stored name with '\' read as '/', written beside its
// place and renamed there once whole, with the cabinet's time stamp; a file marked to run after
// extraction is made executable. A name that would leave targetDir, a symbolic link below it, or a
// file that cannot be created or finished stops the extraction after an "Error" box, and the file
// and the reason go to the host's result. An existing README.TXT or template under
// Harlon/Templates/ that differs from the one installed is kept as NAME.old. A next cabinet that
// cannot be opened is not asked for again.
#pragma once

#include <cstdint>
#include <string>

#include "cabinet/cab_reader.h"

namespace setup {

int32_t SetupNotify(int32_t type, CabNotification* notification);

// True for the installed files an owner edits: README.TXT and the templates.
bool KeptWhenChanged(const std::string& relativePath);

}  // namespace setup
