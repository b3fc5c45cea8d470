// Extraction of one cabinet into a directory with setup's callbacks, and the measuring of the
// product's cabinets for the progress total. Both directories are changed in place to end in a
// separator; the progress window (if any) keeps its position and gets the total anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cabinet/posix/safe_path.h"

#include "setup/extract/extract_result.h"

namespace setup {

// False for an empty text, which stays empty. Otherwise trailing white space goes and a '/' is
// appended unless the text ends in one.
bool EnsureTrailingBackslash(std::string& text);

// True when the reader walked the whole cabinet sourceDir + cabinetName into targetDir. An existing
// README.TXT or template that differs from the one installed is kept as NAME.old beside it. The
// outcome in detail (kept files, the file and error a failed extraction stopped at) goes to
// *result when one is given. `opened`, when given, is targetDir as the caller opened it (walked
// safely); otherwise targetDir is opened as it is.
bool ExtractCabinet(const std::string& cabinetName, std::string& sourceDir, std::string& targetDir,
                    ExtractResult* result = nullptr, std::optional<cabposix::TargetTree> opened = std::nullopt);

// The summed sizes of the files stored in the cabinet, 0 when it cannot be read.
int64_t MeasureCabinetBytes(const std::string& cabinetName, const std::string& sourceDir);

}  // namespace setup
