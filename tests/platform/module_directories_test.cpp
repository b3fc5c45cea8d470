#include "platform/module_directories.h"

#include <gtest/gtest.h>

#include "platform/directories.h"

namespace {

TEST(ModuleDirectories, TheProgramsOwnThenTheInstalledOnesBesideIt) {
    std::vector<std::string> directories = platform::ModuleDirectories();
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0], platform::ProgramDirectory());
    // Installed, the CGI program sits in lib/cgi-bin and its modules in the package's own
    // directory, lib/formgate (with Debian's layout: ../formgate).
    EXPECT_TRUE(directories[1].starts_with(platform::ProgramDirectory() + "/..")) << directories[1];
    EXPECT_TRUE(directories[1].ends_with("/formgate")) << directories[1];
}

}  // namespace
