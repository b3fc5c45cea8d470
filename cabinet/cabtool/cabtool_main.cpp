// cabtool: lists, extracts and tests cabinet files with the project's cabinet library.
#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/cabtool/extract_command.h"
#include "cabinet/cabtool/list_command.h"
#include "cabinet/cabtool/options.h"

namespace cabtool {

// Keeps the final slash, because the cabinet reader joins path and name without adding a
// separator: "sets/a.cab" gives "sets/", and "/a.cab" gives "/". A bare name gives "", which
// leaves the name relative to the current directory.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Complements DirectoryOf: the two results joined give the path back. A path that ends in a slash
// gives "".
std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace cabtool

namespace {

using cabtool::Command;

constexpr const char* kHelp =
    "usage: cabtool list CABINET\n"
    "       cabtool extract CABINET [-d DIR] [-p] [-L] [-i] [-q] [-o] [PATTERN...]\n"
    "       cabtool test CABINET [-q]\n"
    "\n"
    "list     shows each entry's size, date ('-' when the cabinet has none), folder, compression\n"
    "         and name.\n"
    "extract  writes the files whose names match a PATTERN (shell-style; a directory's name\n"
    "         selects what is under it; all files without one) below DIR (default the current\n"
    "         directory), creating directories as needed and giving each file the date stored in\n"
    "         the cabinet. Names use '/' for '\\'. A name that is absolute or has '..' parts is\n"
    "         refused, and so is a symbolic link anywhere below DIR; the other files are still\n"
    "         extracted. Each file is written under a temporary name and renamed when it is whole.\n"
    "  -d DIR   target directory\n"
    "  -p       write the selected files to standard output instead\n"
    "  -L       lower-case the names\n"
    "  -i       match the patterns without regard to letter case\n"
    "  -q       quiet: no file names, progress or summary\n"
    "  -o       overwrite existing files (otherwise they are reported and kept)\n"
    "test     decodes every file and checks checksums and sizes, writing nothing.\n"
    "\n"
    "A file that continues into the next cabinet of a set is followed into it, and after each\n"
    "cabinet the next one of the set is extracted; the next cabinets must be plain file names in\n"
    "the same directory as CABINET, and a set that leads back to a cabinet already read is an error.\n"
    "Control characters in names are shown as \\xHH.\n"
    "\n"
    "Exit status: 0 success; 1 a cabinet could not be read or decoded, or a file could not be\n"
    "written completely; 2 wrong usage; 3 some selected files were not written (refused names or\n"
    "links, existing files kept, files that could not be created or that begin in a previous\n"
    "cabinet) or a PATTERN matched no file.\n";

// Reports on stderr, so that the text cannot mix with file contents sent to standard output by -p,
// and returns the exit status so that main can leave with it in one statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "cabtool: %s\n%s", problem.c_str(), kHelp);
    return cabtool::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the count test below, since "cabtool --help" has an argc of only 2 and
    // would otherwise be reported as wrong usage.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return cabtool::kExitOk;
    }
    if (argc < 3) return Usage("a command and a cabinet are needed");
    cabtool::Options options;
    const std::string command = argv[1];
    if (command == "list")
        options.command = Command::List;
    else if (command == "extract")
        options.command = Command::Extract;
    else if (command == "test")
        options.command = Command::Test;
    else
        return Usage("unknown command '" + command + "'");

    // Options and operands may come in any order; the first operand is the cabinet and later ones
    // are patterns. For example, "extract -q a.cab '*.txt' -d out" sets quiet, cabinet, one
    // pattern and the directory.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // The options tested together with this flag belong to extract alone. With list or test
        // they fall through to the unknown option branch, while -q is accepted for all three
        // commands.
        const bool extracting = options.command == Command::Extract;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return cabtool::kExitOk;
        } else if (arg == "-q") {
            options.quiet = true;
        } else if (extracting && arg == "-d") {
            // Takes the next argument whatever it looks like, so "-d -q" names a directory "-q".
            // Trailing slashes are cut after the loop: "out//" becomes "out", but "/" stays.
            if (++i >= argc) return Usage("-d needs a directory");
            options.directory = argv[i];
        } else if (extracting && arg == "-p") {
            options.toStdout = true;
        } else if (extracting && arg == "-L") {
            options.lowercase = true;
        } else if (extracting && arg == "-i") {
            options.ignoreCase = true;
        } else if (extracting && arg == "-o") {
            options.overwrite = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this test and counts as an operand. There is no "--" to
            // end the options, so a cabinet whose name begins with a dash has to be given as
            // "./-a.cab".
            return Usage("unknown option '" + arg + "' for " + command);
        } else if (options.cabinet.empty()) {
            // An empty name means that no cabinet has been seen yet, so an empty argument here
            // leaves the place open for the next operand.
            options.cabinet = arg;
        } else if (extracting) {
            options.patterns.push_back(arg);
        } else {
            return Usage(command + " takes one cabinet");
        }
    }
    // The count test at the top cannot catch this: "list -q" has three arguments and still names
    // no cabinet.
    if (options.cabinet.empty()) return Usage("no cabinet given");
    while (options.directory.size() > 1 && options.directory.back() == '/') options.directory.pop_back();
    // Test shares RunExtract with extract; options.command still tells the two apart there.
    return options.command == Command::List ? cabtool::RunList(options) : cabtool::RunExtract(options);
}
