#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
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

// Another user who could open the lock file could hold it for ever; nobody but the owner may.
TEST(FileLock, TheLockFileIsTheOwnersAlone) {
    fgtest::TempDir dir;
    const std::string old = dir / "old.ini";
    fgtest::WriteFile(old + ".lock", "");
    ASSERT_EQ(chmod((old + ".lock").c_str(), 0644), 0);
    for (const std::string& guarded : {dir / "new.ini", old}) {
        platform::FileLock lock(guarded);
        ASSERT_TRUE(lock.Held()) << lock.Error();
        struct stat info {};
        ASSERT_EQ(stat((guarded + ".lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << guarded;
    }
}

// A holder that never lets go makes a waiter give up after the time limit, and say which lock.
TEST(FileLock, AHeldLockIsGivenUpAfterTheTimeLimit) {
    fgtest::TempDir dir;
    const std::string guarded = dir / "QUILPT.ini";
    const int holder = open((guarded + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    for (int kind : {LOCK_SH, LOCK_EX}) {
        ASSERT_EQ(flock(holder, kind), 0);
        const auto start = std::chrono::steady_clock::now();
        platform::FileLock lock(guarded, std::chrono::milliseconds(300));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(lock.Held());
        EXPECT_TRUE(lock.TimedOut());
        EXPECT_EQ(lock.Error(), "could not lock '" + guarded + ".lock' within 300 ms: another process holds it");
        EXPECT_GE(waited, std::chrono::milliseconds(300));
        EXPECT_LT(waited, std::chrono::seconds(2));
    }
    ASSERT_EQ(flock(holder, LOCK_UN), 0);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        close(holder);
    });
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    platform::FileLock lock(guarded, std::chrono::seconds(5));
    release.join();
    EXPECT_TRUE(lock.Held()) << "a lock let go within the limit is had: " << lock.Error();
    EXPECT_FALSE(lock.TimedOut());
    EXPECT_EQ(platform::kLockWait, std::chrono::seconds(10));
}

}  // namespace
