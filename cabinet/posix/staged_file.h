// Extracted files are written to a temporary file beside their final place and renamed onto it
// only when they came out whole, so a damaged cabinet never leaves a truncated file under the real
// name. A staged file is known by its descriptor: CommitStaged stamps it, renames it into place and
// closes it; DiscardStaged (which the POSIX host's close does for a staged descriptor) closes it
// and removes the temporary file. A symbolic link at the file's own place is refused, never
// followed; renaming replaces names, so nothing outside the directory is written either way.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "cabinet/posix/safe_path.h"

namespace cabposix {

struct StageOptions {
    bool createDirectories = false;  // make missing directories on the way
    bool replaceExisting = true;     // false: an existing file is kept and the file is refused (EEXIST)
    bool keepChangedAsOld = false;   // an existing file that differs is renamed to NAME.old first
};

// A new temporary file for `relative` below the tree, open for reading and writing, or -1 with
// the failure described (a link at the file's place is reported as a link).
int StageFile(const TargetTree& tree, const std::string& relative, const StageOptions& options,
              PathFailure& failure);

struct FileFinish {
    std::optional<std::time_t> modified;  // none: the file keeps the time it was written
    bool executable = false;              // execute permission wherever read permission is given
};

struct CommitOutcome {
    bool keptOld = false;   // the file that was there is now NAME.old
    int error = 0;          // errno of a failed commit (EEXIST: the existing file was kept)
};

// Finishes a staged file. Always closes it; on failure the temporary file is removed.
bool CommitStaged(int fd, const FileFinish& finish, CommitOutcome& outcome);

// Closes a staged file and removes its temporary file. False when fd is not staged.
bool DiscardStaged(int fd);

bool IsStaged(int fd);

}  // namespace cabposix
