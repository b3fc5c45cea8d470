// The POSIX host callbacks on real files: the open-flag table, and the answers for handle -1,
// zero counts and unknown seek origins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/posix/posix_host.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// One row: the file before the open, the arguments of the call, and what must hold while the
// handle is open and after it is closed.
struct OpenCase {
    const char* name;
    std::optional<std::string> existing;  // content of the file before the open, none: no file
    uint32_t flags;
    uint32_t mode;
    // When false, access, sizeAfterOpen and position are not looked at; the two fields about the
    // file afterwards still count.
    bool opens;
    int access;           // O_RDONLY, O_WRONLY, O_RDWR or O_PATH
    int64_t sizeAfterOpen;
    int32_t position;     // right after the open
    bool existsAfterClose;
    // Checked only if the file still exists after the close.
    bool ownerMayWrite;   // of the file as it is left
};

// The flags add up from the bits the rows name: 0x0302 is create 0x0100, truncate 0x0200 and
// read-write 0x0002. A mode of 0x0180 leaves a new file writable by its owner, 0x0100 does not.
const OpenCase kOpenCases[] = {
    {"missing file without create fails", std::nullopt, 0x0000, 0x0180, false, 0, 0, 0, false, false},
    {"existing file opens for reading", "abc", 0x0000, 0x0180, true, O_RDONLY, 3, 0, true, true},
    {"write access", "abc", 0x0001, 0x0180, true, O_WRONLY, 3, 0, true, true},
    {"read and write access", "abc", 0x0002, 0x0180, true, O_RDWR, 3, 0, true, true},
    {"no access only names the file", "abc", 0x0003, 0x0180, true, O_PATH, 3, 0, true, true},
    {"create makes a writable file", std::nullopt, 0x0102, 0x0180, true, O_RDWR, 0, 0, true, true},
    {"create without the write bit makes it read-only", std::nullopt, 0x0102, 0x0100, true, O_RDWR, 0, 0, true,
     false},
    {"create keeps an existing file", "abc", 0x0102, 0x0180, true, O_RDWR, 3, 0, true, true},
    {"exclusive create refuses an existing file", "abc", 0x0502, 0x0180, false, 0, 3, 0, true, true},
    {"exclusive create of a new file", std::nullopt, 0x0502, 0x0180, true, O_RDWR, 0, 0, true, true},
    {"truncate empties the file", "abc", 0x0202, 0x0180, true, O_RDWR, 0, 0, true, true},
    {"append starts at the end", "abc", 0x000A, 0x0180, true, O_RDWR, 3, 3, true, true},
    {"temporary file goes with its last handle", std::nullopt, 0x0142, 0x0180, true, O_RDWR, 0, 0, false, true},
    {"short-lived and access hints change nothing else", "abc", 0x1132, 0x0180, true, O_RDWR, 3, 0, true, true},
    {"the extraction's open creates and truncates", "abc", 0x0302, 0x0180, true, O_RDWR, 0, 0, true, true},
};

class PosixOpenTable : public testing::TestWithParam<OpenCase> {};

TEST_P(PosixOpenTable, HonoursTheFlags) {
    const OpenCase& c = GetParam();
    fgtest::TempDir dir;
    const std::string path = dir / "file";
    // An empty optional leaves the path without a file, which is not the same as a file with no
    // content.
    if (c.existing) fgtest::WriteFile(path, *c.existing);

    int32_t handle = cabposix::PosixOpen(path.c_str(), c.flags, c.mode);
    // Stops the test on a mismatch, so that the checks below don't run on handle -1.
    ASSERT_EQ(handle != -1, c.opens);
    struct stat info;
    if (c.opens) {
        // The handle is a plain file descriptor. The mask drops other status flags such as
        // O_APPEND, so the append row can expect just O_RDWR.
        EXPECT_EQ(fcntl(handle, F_GETFL) & (O_ACCMODE | O_PATH), c.access);
        ASSERT_EQ(fstat(handle, &info), 0);
        EXPECT_EQ(info.st_size, c.sizeAfterOpen);
        // An O_PATH descriptor only names the file, and seeking on it fails.
        if (c.access != O_PATH) {
            // Moving by 0 from origin 1, the current position, reads the position without changing
            // it.
            EXPECT_EQ(cabposix::PosixSeek(handle, 0, 1), c.position);
        }
        EXPECT_EQ(cabposix::PosixClose(handle), 0);
    }
    // Looked up by path after the close, because the temporary file has to be gone only then.
    bool exists = stat(path.c_str(), &info) == 0;
    EXPECT_EQ(exists, c.existsAfterClose);
    if (exists) {
        EXPECT_EQ((info.st_mode & S_IWUSR) != 0, c.ownerMayWrite);
    }
}

INSTANTIATE_TEST_SUITE_P(OpenFlags, PosixOpenTable, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "write
                             // access" becomes "write_access". The results must stay different
                             // from each other.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(PosixHost, AnswerMinusOneForNoHandleAndZeroForNoBytes) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "f", "0123456789");
    int32_t handle = cabposix::PosixOpen((dir / "f").c_str(), 0x0002, 0x0180);
    ASSERT_NE(handle, -1);
    char buffer[16] = {};
    EXPECT_EQ(cabposix::PosixRead(-1, buffer, 4), -1);
    EXPECT_EQ(cabposix::PosixRead(handle, buffer, 0), 0);
    EXPECT_EQ(cabposix::PosixWrite(-1, buffer, 4), -1);
    EXPECT_EQ(cabposix::PosixSeek(-1, 0, 0), -1);
    EXPECT_EQ(cabposix::PosixClose(-1), -1);
    // Origins 0, 1 and 2 are start, current position and end; 3 is none of them.
    EXPECT_EQ(cabposix::PosixSeek(handle, 0, 3), -1);
    EXPECT_EQ(cabposix::PosixSeek(handle, 4, 0), 4);
    // From position 4, two further on is 6. The next call counts back from the end of the ten
    // bytes: 10 - 1 = 9.
    EXPECT_EQ(cabposix::PosixSeek(handle, 2, 1), 6);
    EXPECT_EQ(cabposix::PosixSeek(handle, -1, 2), 9);
    EXPECT_EQ(cabposix::PosixRead(handle, buffer, 16), 1);  // a read stops at the end of the file
    EXPECT_EQ(buffer[0], '9');
    EXPECT_EQ(cabposix::PosixClose(handle), 0);
}

TEST(PosixHost, AllocGivesZeroFilledMemory) {
    auto* bytes = static_cast<unsigned char*>(cabposix::PosixAlloc(256));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
    cabposix::PosixFree(bytes);
    // Freeing a null pointer has to be harmless.
    cabposix::PosixFree(nullptr);
}

}  // namespace
