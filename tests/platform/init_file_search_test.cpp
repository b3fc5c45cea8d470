/*
 * Checks the order in which directories are searched for an INI file and which file wins when
 * several match. DirectoriesFrom obtains the real list under a chosen PATH and working directory,
 * then swaps its /etc entry for a test directory. Places feeds that list to SearchInitFileIn. PATH
 * and the working directory belong to the whole process, so they are put back before any result is
 * checked by a test.
 */
#include "platform/init_file_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// The directories a program in `program` searches from `cwd` with PATH set to `path` (both
// restored afterwards), with the machine's /etc replaced by `etc`: a test controls every
// directory it searches, whatever the machine holds.
std::vector<std::string> DirectoriesFrom(const std::string& program, const std::string& cwd, const std::string& path,
                                         const std::string& etc) {
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    char oldCwd[4096];
    EXPECT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    std::vector<std::string> directories = platform::InitFileDirectories(program);
    EXPECT_EQ(chdir(oldCwd), 0);
    setenv("PATH", oldPath.c_str(), 1);
    // EXPECT is used since ASSERT cannot leave a function that returns a value; at() then throws
    // if the list is too short for index 2.
    EXPECT_GE(directories.size(), 3u);
    EXPECT_EQ(directories.at(2), "/etc");
    directories.at(2) = etc;
    return directories;
}

TEST(InitFileDirectories, TheProgramsDirectoryTheCurrentOneEtcThenPath) {
    fgtest::TempDir cwd;
    // The expected entry is the resolved path, which differs from cwd.Path() when the temporary
    // directory is reached through a link.
    char real[4096];
    ASSERT_NE(realpath(cwd.Path().c_str(), real), nullptr);
    // The empty element between the two colons stays in the list as an empty string, in its place
    // between /a and /b.
    EXPECT_EQ(DirectoriesFrom("/opt/prog", cwd.Path(), "/a::/b", "ETC"),
              (std::vector<std::string>{"/opt/prog", real, "ETC", "/a", "", "/b"}));
}

// The directories of one search: the program's, the current one, a stand-in for /etc, and PATH.
struct Places {
    // Nothing is written to `empty`, so it serves as a PATH directory without a match.
    fgtest::TempDir program, cwd, etc, first, second, empty;
    std::string Search(const std::string& path) const {
        return platform::SearchInitFileIn("QUILPT", ".ini", DirectoriesFrom(program.Path(), cwd.Path(), path, etc.Path()));
    }
};

TEST(SearchInitFile, Table) {
    Places at;
    struct Case {
        const char* name;
        std::vector<std::string> files;  // written before the search
        std::string path;
        std::string expected;
    } cases[] = {
        {"nowhere", {}, at.empty.Path(), ""},
        {"the program's directory comes first", {at.program / "QUILPT.ini", at.cwd / "QUILPT.ini"}, at.first.Path(),
         at.program / "QUILPT.ini"},
        {"the current directory", {at.cwd / "QUILPT.ini", at.etc / "QUILPT.ini"}, at.first.Path(), at.cwd / "QUILPT.ini"},
        {"then /etc, before PATH", {at.etc / "QUILPT.ini", at.first / "QUILPT.ini"}, at.first.Path(),
         at.etc / "QUILPT.ini"},
        {"any letter case", {at.first / "quilpt.INI"}, at.empty.Path() + ":" + at.first.Path(), at.first / "quilpt.INI"},
        {"first PATH directory wins", {at.first / "QUILPT.ini", at.second / "QUILPT.ini"},
         at.second.Path() + "::" + at.first.Path(), at.second / "QUILPT.ini"},
    };
    for (const Case& c : cases) {
        for (const std::string& file : c.files) fgtest::WriteFile(file, "");
        EXPECT_EQ(at.Search(c.path), c.expected) << c.name;
        // The rows share one set of directories, so a file left behind could win in a later row.
        for (const std::string& file : c.files) std::remove(file.c_str());
    }
}

TEST(SearchInitFile, CurrentDirectoryComesBeforePath) {
    Places at;
    // The upper-case extension is deliberate: an earlier directory beats a later one even when the
    // later one has the exact spelling.
    fgtest::WriteFile(at.cwd / "QUILPT.INI", "");
    fgtest::WriteFile(at.first / "QUILPT.ini", "");
    EXPECT_EQ(at.Search(at.first.Path()), at.cwd / "QUILPT.INI");
}

TEST(SearchInitFile, ADirectoryOfThatNameIsNotTheFile) {
    Places at;
    // Directories bearing the name stand in two earlier places, and the search must pass over both
    // to reach the regular file in PATH.
    ASSERT_EQ(mkdir((at.cwd / "QUILPT.ini").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((at.etc / "QUILPT.ini").c_str(), 0700), 0);
    fgtest::WriteFile(at.first / "QUILPT.ini", "");
    EXPECT_EQ(at.Search(at.first.Path()), at.first / "QUILPT.ini");
}

}  // namespace
