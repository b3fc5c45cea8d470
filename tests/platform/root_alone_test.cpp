/*
 * Checks the sentence platform::WhyNotRootsAlone gives for a path, where an empty string means it
 * has no objection. Each row of the table builds its files in a fresh temporary directory, and the
 * answer must match the expected text exactly. A second test changes the current directory to
 * cover a relative path and an empty one. Both tests hand files to another user, so they are
 * skipped unless run as root.
 */
#include "platform/root_alone.h"

#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Another user's files need root to be made; a test run by another user has nothing to judge.
#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user"

// A file whose mode is certain, whatever the umask.
void Plain(const std::string& path) {
    fgtest::WriteFile(path, "");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

uid_t Nobody() {
    const passwd* user = getpwnam("nobody");
    // getpwnam returns null when the user database has no such name; the fixed uid then stands in.
    return user != nullptr ? user->pw_uid : 65534;
}

TEST(WhyNotRootsAlone, Table) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* title;
        // Returns void because the ASSERT_ macros leave a function with a plain return.
        std::function<void(const std::string& dir)> make;  // in a fresh root-owned directory
        std::string path;                                  // relative to it
        // Empty when the path should pass.
        std::string problem;                               // %DIR% stands for the directory
    };
    const Case cases[] = {
        {"root's file in root's directory", [](const std::string& d) { Plain(d + "/f"); }, "f", ""},
        {"not there yet, in root's directory", [](const std::string&) {}, "f", ""},
        {"another user's file",
         [](const std::string& d) {
             Plain(d + "/f");
             // A gid of -1 leaves the group as it is, so the owner is all that changes.
             ASSERT_EQ(chown((d + "/f").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
         },
         "f", "%DIR%/f belongs to nobody"},
        {"a file its group may write",
         [](const std::string& d) {
             Plain(d + "/f");
             ASSERT_EQ(chmod((d + "/f").c_str(), 0664), 0);
         },
         "f", "%DIR%/f is writable by its group root (mode 0664)"},
        {"a file everyone may write",
         [](const std::string& d) {
             Plain(d + "/f");
             // 0644 plus the write bit for others, 0002; the group still can't write, so the
             // answer must speak of everyone.
             ASSERT_EQ(chmod((d + "/f").c_str(), 0646), 0);
         },
         "f", "%DIR%/f is writable by everyone (mode 0646)"},
        {"a directory of another user above",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/a").c_str(), 0755), 0);
             Plain(d + "/a/f");
             // Only the directory changes hands; f stays root's with mode 0644, so the answer must
             // come from the level above.
             ASSERT_EQ(chown((d + "/a").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
         },
         "a/f", "%DIR%/a belongs to nobody"},
        {"two levels above, a directory everyone may write",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/a").c_str(), 0777), 0);
             // The umask cuts the mode given to mkdir (022 turns 0777 into 0755); chmod isn't
             // subject to it.
             ASSERT_EQ(chmod((d + "/a").c_str(), 0777), 0);
             ASSERT_EQ(mkdir((d + "/a/b").c_str(), 0755), 0);
             Plain(d + "/a/b/f");
         },
         "a/b/f", "%DIR%/a is writable by everyone (mode 0777)"},
        {"root's file in a sticky directory everyone may write",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/t").c_str(), 0755), 0);
             // With the sticky bit, others can add entries but can't remove or rename root's file.
             ASSERT_EQ(chmod((d + "/t").c_str(), 01777), 0);
             Plain(d + "/t/f");
         },
         "t/f", ""},
        {"not there yet, in a sticky directory: others may make it first",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/t").c_str(), 0755), 0);
             ASSERT_EQ(chmod((d + "/t").c_str(), 01777), 0);
         },
         "t/f", "%DIR%/t/f does not exist, and others may make it in its directory first"},
        {"another user's link in a sticky directory",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/t").c_str(), 0755), 0);
             ASSERT_EQ(chmod((d + "/t").c_str(), 01777), 0);
             Plain(d + "/real");
             ASSERT_EQ(symlink((d + "/real").c_str(), (d + "/t/f").c_str()), 0);
             // lchown changes the link itself, where chown would follow it and give away the real
             // file.
             ASSERT_EQ(lchown((d + "/t/f").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
         },
         "t/f", "%DIR%/t/f is a link of nobody"},
        {"root's link to a file in another user's directory",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/theirs").c_str(), 0755), 0);
             Plain(d + "/theirs/f");
             ASSERT_EQ(chown((d + "/theirs").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
             // A relative target is resolved from the link's own directory, so this leads to
             // theirs/f beside it.
             ASSERT_EQ(symlink("theirs/f", (d + "/f").c_str()), 0);
         },
         "f", "%DIR%/theirs belongs to nobody"},
        {"not there yet, behind a link to another user's directory",
         [](const std::string& d) {
             ASSERT_EQ(mkdir((d + "/theirs").c_str(), 0755), 0);
             ASSERT_EQ(chown((d + "/theirs").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
             // Here the answer names the path through the link, dir, not theirs as in the row
             // above.
             ASSERT_EQ(symlink("theirs", (d + "/dir").c_str()), 0);
         },
         "dir/f", "%DIR%/dir belongs to nobody"},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        char real[4096];
        // The expected texts hold resolved paths, so links in the temporary directory's own path
        // must be resolved first.
        ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
        c.make(real);
        std::string expected = c.problem;
        // No row has more than one %DIR%, so one replacement is enough; 5 is the marker's length.
        if (const std::size_t at = expected.find("%DIR%"); at != std::string::npos) expected.replace(at, 5, real);
        EXPECT_EQ(platform::WhyNotRootsAlone(std::string(real) + "/" + c.path), expected) << c.title;
    }
}

TEST(WhyNotRootsAlone, ARelativePathIsJudgedFromTheCurrentDirectory) {
    SKIP_UNLESS_ROOT();
    fgtest::TempDir dir;
    char real[4096];
    ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
    fgtest::WriteFile(dir / "f", "");
    ASSERT_EQ(chown((dir / "f").c_str(), Nobody(), static_cast<gid_t>(-1)), 0);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(real), 0);
    EXPECT_EQ(platform::WhyNotRootsAlone("f"), std::string(real) + "/f belongs to nobody");
    EXPECT_EQ(platform::WhyNotRootsAlone(""), "") << "no path: nothing to judge";
    // The current directory is shared by the whole process, so later tests need it back.
    ASSERT_EQ(chdir(old), 0);
}

}  // namespace
