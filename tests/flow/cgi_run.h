// Runs the built formgate as a web server would, in a directory of its own, and reads back what it
// left there. Log entries come back with their date, time and process number masked as "[*]".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace fgtest {

struct CgiRun {
    std::optional<std::string> ini;        // QUILPT.ini in the working directory, when given
    std::vector<std::string> environment;  // the whole CGI environment
    std::string body;
};

ProgramRun FormgateRun(const TempDir& dir, const CgiRun& cgi);

// The log text with every entry stamp replaced by "[*] ".
std::string MaskLogStamps(const std::string& log);

}  // namespace fgtest
