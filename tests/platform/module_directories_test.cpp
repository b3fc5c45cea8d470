#include "platform/module_directories.h"

#include <gtest/gtest.h>

#include "platform/directories.h"

namespace {

TEST(ModuleDirectories, TheProgramsOwnThenTheInstalledOnesBesideIt) {
    std::vector<std::string> directories = platform::ModuleDirectories();
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0], platform::ProgramDirectory());
    // Installed, the CGI program sits in lib/cgi-bin and its modules in lib/formgate.
    EXPECT_EQ(directories[1], platform::ProgramDirectory() + "/../formgate");
}

}  // namespace
