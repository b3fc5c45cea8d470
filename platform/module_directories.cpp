/*
 * Builds the module search list from the running program's directory; the list is empty when that
 * is unknown.
 */
#include "platform/module_directories.h"

#include "platform/directories.h"

#ifndef FG_MODULE_DIR_FROM_PROGRAM
#define FG_MODULE_DIR_FROM_PROGRAM "."
#endif

namespace platform {

std::vector<std::string> ModuleDirectories() {
    const std::string program = ProgramDirectory();
    if (program.empty()) return {};
    std::vector<std::string> directories = {program};
    const std::string installed = FG_MODULE_DIR_FROM_PROGRAM;
    // With "../lib", a program in "/opt/bin" also gets "/opt/bin/../lib"; "." would only repeat
    // the first entry.
    if (installed != ".") directories.push_back(program + "/" + installed);
    return directories;
}

}  // namespace platform
