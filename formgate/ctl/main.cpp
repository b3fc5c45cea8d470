// formgatectl: the administration program of formgate (formgate itself takes no arguments). The
// first argument names the command; each command lives in a file of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "formgate/ctl/check.h"

namespace {

int Usage() {
    std::fputs("usage: formgatectl check [--ini FILE] [--send-to ADDRESS]\n"
               "  check   shows the settings formgate reads, whether its files are writable,\n"
               "          and tries the mail path step by step (with --send-to, a test mail)\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "check") return RunCheck(arguments);
    std::fprintf(stderr, "formgatectl: unknown command '%s'\n", command.c_str());
    return Usage();
}
