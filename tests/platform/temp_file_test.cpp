/*
 * Temporary files are created in a directory the test owns, and their names, size and mode are
 * checked on disk. The function reports failure by an empty path with the reason in the error
 * string, so callers test the path first.
 */
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sys/stat.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CreateTempFile, UniqueEmptyPrivateFilesFromAPrefix) {
    fgtest::TempDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        std::string error;
        std::string path = platform::CreateTempFile(dir.Path(), "WEB", error);
        ASSERT_FALSE(path.empty()) << error;
        // The name is the prefix, 16 upper-case hexadecimal digits and ".TMP", as in
        // WEB0123456789ABCDEF.TMP.
        EXPECT_TRUE(std::regex_match(path, std::regex(dir.Path() + "/WEB[0-9A-F]{16}\\.TMP"))) << path;
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        names.insert(path);
    }
    // A set drops duplicates, so a name handed out twice would leave fewer than 200 entries.
    EXPECT_EQ(names.size(), 200u);
}

TEST(CreateTempFile, MissingDirectoryFailsWithTheReason) {
    std::string error;
    EXPECT_EQ(platform::CreateTempFile("/nonexistent/dir", "WEB", error), "");
    EXPECT_NE(error.find("/nonexistent/dir"), std::string::npos) << error;
}

TEST(SystemTempDirectory, TmpdirElseTmp) {
    setenv("TMPDIR", "/var/spool", 1);
    EXPECT_EQ(platform::SystemTempDirectory(), "/var/spool");
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::SystemTempDirectory(), "/tmp");
}

}  // namespace
