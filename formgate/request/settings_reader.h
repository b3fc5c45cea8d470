// The reader of the initialisation file: one read of section [Quillpost] fills every known key
// of the Settings record, an absent key with its fallback, a text cut to its key's limit (kMaxPath
// characters but for a longer list).
#pragma once

#include <string>

#include "formgate/request/settings.h"

// `iniPath` empty: no file was found, every key takes its fallback. `currentDirectory` is the
// fallback of TEMP. A PGP_Path that does not end in '/' gets one.
Settings ReadSettings(const std::string& iniPath, const std::string& currentDirectory);
