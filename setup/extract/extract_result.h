// What one extraction of a cabinet left behind, for setup's final message: whether every file
// came out whole, the owner's changed files that were kept as NAME.old beside the new ones, and,
// when the extraction stopped, the file it stopped at with the reader's error and the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct ExtractFailure {
    std::string file;      // the stored name, '/' for '\', of the file being extracted; "" when none was
    int32_t readerError;   // CABERR_* that ended the extraction
    std::string reason;    // one sentence for the user: the system's error text or the reader's sentence
};

struct ExtractResult {
    bool complete = false;                // every file of the cabinet was extracted whole
    std::vector<std::string> keptAsOld;   // full paths of the NAME.old files made by this extraction
    std::optional<ExtractFailure> failure;
};

}  // namespace setup
