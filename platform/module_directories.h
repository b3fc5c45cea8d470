// Where a program looks for the modules it opens on first use (platform/loadable_module.h): its
// own directory first (the build tree, and an installation by setup, which puts them next to
// the program), then the installation's module directory, which the build gives relative to
// the program's directory, so that an installed tree still works when it is unpacked elsewhere.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> ModuleDirectories();

}  // namespace platform
