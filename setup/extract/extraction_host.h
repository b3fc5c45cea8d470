// The process-wide values that the extraction callbacks work with: they are plain functions
// called by the cabinet reader, so the target directory, the progress window, the window that
// shows the "Error" box and the reader's error record live here for the length of the run, and
// the open target tree and the result record for the length of one extraction.
#pragma once

#include <cstdint>
#include <string>

#include "cabinet/cab_reader.h"
#include "cabinet/posix/safe_path.h"
#include "setup/extract/extract_result.h"
#include "setup/flow/extract_progress_dialog.h"
#include "setup/flow/installer_ui.h"

namespace setup {

// The total given to the progress window when the product's cabinets cannot be measured.
inline constexpr int64_t kDefaultExtractTotalBytes = 226157;

struct ExtractionHost {
    std::string targetDir;                       // the current extraction's directory
    ExtractProgressDialog* progress = nullptr;   // none: no progress is shown
    InstallerUi* ui = nullptr;                   // shows the "Error" box; none: nothing is shown
    int64_t extractTotalBytes = kDefaultExtractTotalBytes;
    CabError readerError{};                      // handed to the reader, never read by the driver

    // During one extraction.
    cabposix::TargetTree tree;                   // targetDir, open (as the caller walked to it, if it did)
    ExtractResult* result = nullptr;             // what the extraction leaves behind
    std::string currentFile;                     // the stored name ('/' for '\\') being written, "" between files
    std::string nextCabinet;                     // the next cabinet last asked for
    int32_t nextCabinetError = 0;                // why it could not be opened
};

ExtractionHost& TheExtractionHost();

}  // namespace setup
