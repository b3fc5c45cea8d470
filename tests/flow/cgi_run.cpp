/*
 * Turns CGI data into a formgate run that the caller starts, and makes logs comparable between
 * runs.
 */
#include "tests/flow/cgi_run.h"

#include <regex>

#include "tests/support/file_io.h"

namespace fgtest {

ProgramRun FormgateRun(const TempDir& dir, const CgiRun& cgi) {
    if (cgi.ini) WriteFile(dir / "QUILPT.ini", *cgi.ini);
    ProgramRun run;
    run.program = BinPath("formgate");
    run.environment = cgi.environment;
    run.input = cgi.body;
    run.workingDirectory = dir.Path();
    return run;
}

std::string MaskLogStamps(const std::string& log) {
    // Static, so the pattern is compiled once; the blank after the bracket belongs to the stamp.
    static const std::regex stamp(R"(\[\d\d/\d\d/\d\d\|\d\d:\d\d:\d\d\|\d{5,}\] )");
    return std::regex_replace(log, stamp, "[*] ");
}

}  // namespace fgtest
