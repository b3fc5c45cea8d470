// SetupNotify: where files go, what the progress window and the "Error" box show, time stamps,
// the executable mark, and the answers that keep a missing next cabinet from being asked for again.
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/extract/dos_time.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_notify.h"
#include "tests/setup/recording_ui.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint16_t kDosDate = (45 << 9) | (3 << 5) | 14;  // 2025-03-14
constexpr uint16_t kDosTime = (15 << 11) | (9 << 5) | 13;  // 15:09:26

CabNotification CopyFile(const char* name) {
    CabNotification n{};
    n.name1 = name;
    return n;
}

TEST(LocalNameFromCabinet, KeepsNamesInsideTheTarget) {
    const std::pair<const char*, const char*> cases[] = {
        {"README.TXT", "README.TXT"},
        {"Harlon\\Templates\\Mailer\\thanks.htm", "Harlon/Templates/Mailer/thanks.htm"},
        {"a..b\\..c", "a..b/..c"},
        {"..\\escape", ""},
        {"dir\\..\\..\\escape", ""},
        {"dir\\..", ""},
        {"\\absolute", ""},
        {"/absolute", ""},
        {"", ""},
    };
    for (const auto& [stored, local] : cases) EXPECT_EQ(setup::LocalNameFromCabinet(stored), local) << stored;
}

TEST(SetupNotify, CopyFileCreatesTheFileUnderTargetDirAndShowsIt) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "README.TXT", "old content");
    setup::TheExtractionHost().targetDir = dir.Path() + "/";
    CabNotification n = CopyFile("README.TXT");
    int32_t handle = setup::SetupNotify(NOTIFY_COPY_FILE, &n);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fgtest::ReadFile(dir / "README.TXT"), "");  // opened with truncation
    close(handle);
    ASSERT_FALSE(hosted.ui.statusTexts.empty());
    EXPECT_EQ(hosted.ui.statusTexts.back(), "Extracting 'README.TXT' to '" + dir.Path() + "/'...");
    EXPECT_TRUE(hosted.ui.messages.empty());
}

TEST(SetupNotify, FileThatCannotBeCreatedOrLeavesTheTargetStopsWithErrorBox) {
    for (const char* name : {"Missing\\dir\\a.txt", "..\\outside.txt", "\\etc\\x"}) {
        setuptest::HostedExtraction hosted;
        fgtest::TempDir dir;
        setup::TheExtractionHost().targetDir = dir / "target/";
        mkdir((dir / "target").c_str(), 0755);
        CabNotification n = CopyFile(name);
        EXPECT_EQ(setup::SetupNotify(NOTIFY_COPY_FILE, &n), -1) << name;
        ASSERT_EQ(hosted.ui.messages.size(), 1u) << name;
        EXPECT_EQ(hosted.ui.messages[0].text, "Error");
        EXPECT_EQ(hosted.ui.messages[0].caption, setup::kApplicationTitle);
        EXPECT_EQ(hosted.ui.messages[0].icon, setup::MessageIcon::kWarning);
        EXPECT_FALSE(fgtest::FileExists(dir / "outside.txt"));
    }
}

TEST(SetupNotify, CloseFileInfoStampsClosesAndMarksPrograms) {
    for (int32_t runAfterExtraction : {0, 1}) {
        setuptest::HostedExtraction hosted;
        fgtest::TempDir dir;
        int handle = open((dir / "f").c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(handle, 0);
        CabNotification n{};
        n.file = handle;
        n.date = kDosDate;
        n.time = kDosTime;
        n.size = runAfterExtraction;
        EXPECT_EQ(setup::SetupNotify(NOTIFY_CLOSE_FILE_INFO, &n), 1);
        EXPECT_EQ(fcntl(handle, F_GETFD), -1) << "the handle is closed";

        std::tm local{};
        local.tm_year = 125, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 15, local.tm_min = 9;
        local.tm_sec = 26, local.tm_isdst = -1;
        struct stat info;
        ASSERT_EQ(stat((dir / "f").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, std::mktime(&local));
        EXPECT_EQ(info.st_atime, std::mktime(&local));
        EXPECT_EQ((info.st_mode & 0111) != 0, runAfterExtraction == 1);
        EXPECT_TRUE(hosted.ui.messages.empty());
    }
}

TEST(SetupNotify, CloseThatFailsShowsErrorAndGoesOn) {
    setuptest::HostedExtraction hosted;
    CabNotification n{};
    n.file = -1;
    EXPECT_EQ(setup::SetupNotify(NOTIFY_CLOSE_FILE_INFO, &n), 1);
    ASSERT_EQ(hosted.ui.messages.size(), 1u);
    EXPECT_EQ(hosted.ui.messages[0].text, "Error");
}

TEST(SetupNotify, NextCabinetIsNotAskedForAgainAfterAFailedAttempt) {
    CabNotification n{};
    n.error = 0;
    EXPECT_EQ(setup::SetupNotify(NOTIFY_NEXT_CABINET, &n), 1);
    n.error = CABERR_CABINET_NOT_FOUND;
    EXPECT_EQ(setup::SetupNotify(NOTIFY_NEXT_CABINET, &n), -1);
    for (int32_t type : {NOTIFY_CABINET_INFO, NOTIFY_PARTIAL_FILE, NOTIFY_ENUMERATE})
        EXPECT_EQ(setup::SetupNotify(type, &n), 1) << type;
}

TEST(DosDateTime, ReadsTheWordsAsLocalTime) {
    struct Case {
        uint16_t date, time;
        bool valid;
    };
    const Case cases[] = {
        {kDosDate, kDosTime, true},
        {(0 << 9) | (1 << 5) | 1, 0, true},       // 1980-01-01, the first day the format has
        {(45 << 9) | (0 << 5) | 14, 0, false},    // month 0
        {(45 << 9) | (13 << 5) | 14, 0, false},   // month 13
        {(45 << 9) | (3 << 5) | 0, 0, false},     // day 0
        {kDosDate, (24 << 11), false},            // hour 24
    };
    for (const Case& c : cases) {
        std::time_t when = 0;
        EXPECT_EQ(setup::DosDateTimeToEpoch(c.date, c.time, when), c.valid) << c.date << " " << c.time;
    }
}

}  // namespace
