/*
 * Looks for an executable formgate beside formgatectl, then in lib/cgi-bin one level up (/usr/bin
 * leads to /usr/lib/cgi-bin), and starts the ini search there.
 */
#include "formgate/ctl/ini_location.h"

#include <unistd.h>

#include <initializer_list>

#include "platform/directories.h"
#include "platform/init_file_search.h"

std::string FormgateDirectory() {
    std::string own = platform::ProgramDirectory();
    std::size_t slash = own.rfind('/');
    std::string prefix = slash == std::string::npos ? "" : own.substr(0, slash);
    for (const std::string& directory : {own, prefix + "/lib/cgi-bin"}) {
        if (access((directory + "/formgate").c_str(), X_OK) == 0) return directory;
    }
    // With no formgate found, the search still starts from formgatectl's own directory.
    return own;
}

std::string FindFormgateIni() { return platform::SearchInitFile("QUILPT", ".ini", FormgateDirectory()); }
