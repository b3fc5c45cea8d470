// Walking to a directory below the target: levels are made on the way, only a new last level
// counts as created, and a link or a '..' at any level stops the walk at that level.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/posix/safe_path.h"
#include "tests/support/temp_dir.h"

namespace {

// Walks relative paths below a temporary target with TargetTree::OpenDirectory and checks its
// return value, the PathFailure it fills in and the created flag. The calls of the first test
// build on one another on one tree: a/b is absent, then made, then found, then gets a child. The
// second test plants links to another temporary directory and checks that the walk names the
// stopping level and leaves that directory untouched.
TEST(TargetTreeOpenDirectory, MakesMissingLevelsAndTellsANewLastLevel) {
    fgtest::TempDir dir;
    cabposix::TargetTree tree;
    ASSERT_TRUE(tree.Open(dir.Path()));
    cabposix::PathFailure failure;
    bool created = false;
    EXPECT_FALSE(tree.OpenDirectory("a/b", false, failure, &created)) << "nothing is made without create";
    EXPECT_EQ(failure.part, "a");
    ASSERT_TRUE(tree.OpenDirectory("a/b", true, failure, &created));
    EXPECT_TRUE(created);
    struct stat info;
    EXPECT_EQ(stat((dir / "a/b").c_str(), &info), 0);
    // created still holds true from the call before, so this also proves that OpenDirectory writes
    // false.
    ASSERT_TRUE(tree.OpenDirectory("a/b", true, failure, &created));
    EXPECT_FALSE(created) << "an existing directory is not reported as made";
    ASSERT_TRUE(tree.OpenDirectory("a/b/c", true, failure, &created));
    EXPECT_TRUE(created) << "only the last level decides";
}

TEST(TargetTreeOpenDirectory, StopsAtALinkOrADotDotAtAnyLevel) {
    fgtest::TempDir dir;
    fgtest::TempDir outside;
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "real/link").c_str()), 0);
    cabposix::TargetTree tree;
    ASSERT_TRUE(tree.Open(dir.Path()));
    // part is the path up to and including the refused level: real/link/below stops at real/link.
    // The '..' in real/.. is refused although it would only lead back to the target.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"link", "link", true},
        {"link/below", "link", true},
        {"real/link/below", "real/link", true},
        {"real/../..", "real/..", false},
    };
    for (const auto& [relative, part, link] : cases) {
        cabposix::PathFailure failure;
        EXPECT_FALSE(tree.OpenDirectory(relative, true, failure)) << relative;
        EXPECT_EQ(failure.part, part) << relative;
        EXPECT_EQ(failure.link, link) << relative;
    }
    // The walks ran with create set, so following either link would have made below in outside.
    struct stat info;
    EXPECT_NE(stat((outside / "below").c_str(), &info), 0) << "nothing is made through a link";
}

}  // namespace
