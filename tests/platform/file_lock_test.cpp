#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// True when another open file description could take the lock file's lock right now.
bool LockIsFree(const std::string& lockPath) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;  // no lock file: nobody holds a lock there
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

// The installed layout: the settings file is reached through a link in a directory that the web
// server's user may not write (/etc), and lives in one it may. The lock must go beside the file
// itself, and every path to the file must take the same lock, or two runs hand out one number.
TEST(FileLock, ThroughALinkLiesBesideTheFileItLeadsTo) {
    fgtest::TempDir dir;
    ASSERT_EQ(mkdir((dir / "linkdir").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    const std::string real = dir / "real/QUILPT.ini";
    const std::string link = dir / "linkdir/QUILPT.ini";
    fgtest::WriteFile(real, "[Quillpost]\nReceiptNumber=7\n");
    ASSERT_EQ(symlink("../real/QUILPT.ini", link.c_str()), 0);

    {
        platform::FileLock lock(link);
        ASSERT_TRUE(lock.Held()) << lock.Error();
        EXPECT_FALSE(fgtest::FileExists(link + ".lock"));
        EXPECT_TRUE(fgtest::FileExists(real + ".lock"));
        EXPECT_FALSE(LockIsFree(real + ".lock"));  // a run that names the file itself waits
    }
    EXPECT_TRUE(LockIsFree(real + ".lock"));

    platform::FileLock direct(real);
    ASSERT_TRUE(direct.Held()) << direct.Error();
    EXPECT_FALSE(LockIsFree(real + ".lock"));
}

TEST(FileLock, AFileNotYetThereIsLockedBesideItsOwnName) {
    fgtest::TempDir dir;
    const std::string missing = dir / "new.ini";
    platform::FileLock lock(missing);
    ASSERT_TRUE(lock.Held()) << lock.Error();
    EXPECT_TRUE(fgtest::FileExists(missing + ".lock"));
}

}  // namespace
