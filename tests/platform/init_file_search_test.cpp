/*
 * Each test lays out files in temporary directories and compares the path the search returns with
 * the one file that should win. SearchFrom carries the search out: it moves the process into one
 * directory and swaps PATH, then puts both back. Both are process-wide state, so nothing else in
 * the process may depend on them while a search runs.
 */
#include "platform/init_file_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the search from `cwd` with PATH set to `path`, restoring both afterwards.
std::string SearchFrom(const std::string& cwd, const std::string& path) {
    // The value is copied because the setenv below can invalidate the pointer that getenv
    // returned. An unset PATH is restored as an empty one.
    std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    char oldCwd[4096];
    EXPECT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    std::string found = platform::SearchInitFile("QUILPT", ".ini");
    EXPECT_EQ(chdir(oldCwd), 0);
    setenv("PATH", oldPath.c_str(), 1);
    return found;
}

TEST(SearchInitFile, Table) {
    fgtest::TempDir cwd, first, second, empty;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // written before the search
        std::string path;
        std::string expected;
    } cases[] = {
        {"nowhere", {}, empty.Path(), ""},
        {"the current directory", {{cwd / "QUILPT.ini", ""}}, first.Path(), cwd / "QUILPT.ini"},
        {"any letter case", {{first / "quilpt.INI", ""}}, empty.Path() + ":" + first.Path(), first / "quilpt.INI"},
        {"first PATH directory wins", {{first / "QUILPT.ini", ""}, {second / "QUILPT.ini", ""}},
         second.Path() + "::" + first.Path(), second / "QUILPT.ini"},
    };
    for (const Case& c : cases) {
        for (const auto& [file, content] : c.files) fgtest::WriteFile(file, content);
        EXPECT_EQ(SearchFrom(cwd.Path(), c.path), c.expected) << c.name;
        // The directories are shared by the cases, so each case must clear its files: a QUILPT.ini
        // left in cwd by the second case would win in the later ones.
        for (const auto& [file, content] : c.files) std::remove(file.c_str());
    }
}

TEST(SearchInitFile, CurrentDirectoryComesBeforePath) {
    fgtest::TempDir cwd, other;
    fgtest::WriteFile(cwd / "QUILPT.INI", "");
    fgtest::WriteFile(other / "QUILPT.ini", "");
    EXPECT_EQ(SearchFrom(cwd.Path(), other.Path()), cwd / "QUILPT.INI");
}

TEST(SearchInitFile, ADirectoryOfThatNameIsNotTheFile) {
    fgtest::TempDir cwd, other;
    // A directory can be opened by name like a file, so a search that tested only for existence
    // would stop here.
    ASSERT_EQ(mkdir((cwd / "QUILPT.ini").c_str(), 0700), 0);
    fgtest::WriteFile(other / "QUILPT.ini", "");
    EXPECT_EQ(SearchFrom(cwd.Path(), other.Path()), other / "QUILPT.ini");
}

}  // namespace
