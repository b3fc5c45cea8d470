// Runs a program as a web server or a shell would: a given argument list, a complete environment,
// bytes on standard input and a working directory; captures standard output, standard error and
// the exit status. Safe to call from several threads at once.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace fgtest {

struct ProgramRun {
    std::string program;                    // path of the executable
    std::vector<std::string> arguments;     // after the program name
    std::vector<std::string> environment;   // "NAME=value", the whole environment
    std::string input;                      // standard input
    std::string workingDirectory;           // empty: the caller's
};

struct ProgramResult {
    std::string output;   // standard output
    std::string errors;   // standard error
    int exitStatus = -1;  // -1 when the program did not exit normally
    long peakMemoryKb = 0;  // the most memory it held at once (resident, in KiB)
};

ProgramResult RunProgram(const ProgramRun& run);

// Path of a built executable of the project.
std::string BinPath(const std::string& name);

}  // namespace fgtest
