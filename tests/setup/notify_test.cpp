// SetupNotify: where files go, what the progress window and the "Error" box show, time stamps,
// the executable mark, kept NAME.old files, and the answers that keep a missing next cabinet from
// being asked for again.
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cabinet/posix/posix_host.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_notify.h"
#include "tests/setup/recording_ui.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// A DOS date holds the years since 1980 in the top seven bits, then four bits of month and five of
// day: 1980 + 45 is 2025.
constexpr uint16_t kDosDate = (45 << 9) | (3 << 5) | 14;  // 2025-03-14
// Seconds are stored in steps of two, so 13 stands for 26.
constexpr uint16_t kDosTime = (15 << 11) | (9 << 5) | 13;  // 15:09:26

CabNotification CopyFile(const char* name) {
    CabNotification n{};
    n.name1 = name;
    return n;
}

// Makes dir the extraction's target, with a result record, for one test.
class Target {
public:
    // The host keeps a pointer to the result member, so the object must stay where it is until the
    // test ends. The slash is added because targetDir appears as it stands in the status text.
    explicit Target(const std::string& dir) {
        setup::ExtractionHost& host = setup::TheExtractionHost();
        host.targetDir = dir + "/";
        EXPECT_TRUE(host.tree.Open(dir));
        host.result = &result;
    }
    // Takes the pointer out of the host before the record goes away. targetDir is left to
    // HostedExtraction, which clears it. Tests declare a Target after the directory, so it is
    // destroyed first and the tree is replaced while the directory object still exists.
    ~Target() {
        setup::ExtractionHost& host = setup::TheExtractionHost();
        host.tree = cabposix::TargetTree{};
        host.result = nullptr;
        host.currentFile.clear();
    }
    setup::ExtractResult result;
};

// Extracts `content` as `name` through both notifications; the answer of NOTIFY_CLOSE_FILE_INFO.
int32_t Extract(const char* name, const std::string& content, uint16_t date = kDosDate, int32_t run = 0) {
    CabNotification n = CopyFile(name);
    const int32_t handle = setup::SetupNotify(NOTIFY_COPY_FILE, &n);
    EXPECT_GT(handle, 0) << name;
    // Without a handle there is nothing to write to. The -1 differs from the 1 that the callers
    // expect, so their checks fail too.
    if (handle <= 0) return -1;
    EXPECT_EQ(write(handle, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // The same notification is sent again, so name1 still names the file when it is finished.
    n.file = handle;
    n.date = date;
    n.time = kDosTime;
    // In this notification size carries no length but the flag for running the file after
    // extraction.
    n.size = run;
    return setup::SetupNotify(NOTIFY_CLOSE_FILE_INFO, &n);
}

TEST(SetupNotify, FilesAreWrittenBesideTheirPlaceAndRenamedWhenWhole) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir dir;
    Target target(dir.Path());
    fgtest::WriteFile(dir / "README.TXT", "old content");
    CabNotification n = CopyFile("README.TXT");
    // The handle belongs to a new file, and the README.TXT in place is replaced only when
    // NOTIFY_CLOSE_FILE_INFO arrives. This test never sends that.
    const int32_t handle = setup::SetupNotify(NOTIFY_COPY_FILE, &n);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(fgtest::ReadFile(dir / "README.TXT"), "old content") << "untouched until the new file is whole";
    ASSERT_FALSE(hosted.ui.statusTexts.empty());
    EXPECT_EQ(hosted.ui.statusTexts.back(), "Extracting 'README.TXT' to '" + dir.Path() + "/'...");
    // The reader gives up on the file: it closes the handle through the host, and nothing stays.
    EXPECT_EQ(cabposix::PosixClose(handle), 0);
    EXPECT_EQ(fgtest::ReadFile(dir / "README.TXT"), "old content");
    EXPECT_EQ(fgtest::ListDirectory(dir.Path()), std::vector<std::string>{"README.TXT"});
    EXPECT_TRUE(hosted.ui.messages.empty());
}

// A file is kept as NAME.old only if it is the read-me or a template and its content differs from
// the new one. Stored names use backslashes, while the installed paths use slashes.
TEST(SetupNotify, ChangedReadmeAndTemplatesAreKeptAsOld) {
    struct Case {
        const char* stored;
        const char* installed;
        const char* existing;
        bool kept;
    } cases[] = {
        {"README.TXT", "README.TXT", "edited by the owner", true},
        {"Harlon\\Templates\\Mailer\\thanks.htm", "Harlon/Templates/Mailer/thanks.htm", "<p>my thanks</p>", true},
        {"README.TXT", "README.TXT", "new text", false},   // the same as the one installed
        {"index.html", "index.html", "edited sample", false},  // not a template
    };
    for (const Case& c : cases) {
        // Each case gets its own windows, directory and record, so a file kept by one case cannot
        // show up in the next.
        setuptest::HostedExtraction hosted;
        fgtest::TempDir dir;
        Target target(dir.Path());
        // The template's directories must exist, since extracting a file does not make them.
        ASSERT_EQ(system(("mkdir -p " + dir.Path() + "/Harlon/Templates/Mailer").c_str()), 0);
        fgtest::WriteFile(dir / c.installed, c.existing);
        EXPECT_EQ(Extract(c.stored, "new text"), 1) << c.stored;
        EXPECT_EQ(fgtest::ReadFile(dir / c.installed), "new text") << c.stored;
        const std::string old = dir / (std::string(c.installed) + ".old");
        EXPECT_EQ(fgtest::FileExists(old), c.kept) << c.stored << " " << c.existing;
        if (c.kept) {
            EXPECT_EQ(fgtest::ReadFile(old), c.existing);
            EXPECT_EQ(target.result.keptAsOld, std::vector<std::string>{old});
        } else {
            EXPECT_TRUE(target.result.keptAsOld.empty()) << c.stored;
        }
    }
}

// Names that leave the target, directly or through a symbolic link, and names in a missing
// directory must be refused before anything is created.
TEST(SetupNotify, FileThatCannotBeCreatedOrLeavesTheTargetStopsWithErrorBox) {
    const struct {
        const char* name;
        const char* reason;  // part of the recorded reason
    } cases[] = {
        {"Missing\\dir\\a.txt", "Missing': No such file or directory"},
        {"..\\outside.txt", "'..\\outside.txt' is empty, absolute or has '..' parts"},
        {"\\etc\\x", "is empty, absolute or has '..' parts"},
        {"linked\\outside.txt", "linked' is a symbolic link"},
        {"planted.txt", "planted.txt' is a symbolic link"},
    };
    for (const auto& c : cases) {
        setuptest::HostedExtraction hosted;
        fgtest::TempDir dir;
        // The target lies one level below the temporary directory, so "..\outside.txt" would land
        // in dir, where the test can look for it.
        mkdir((dir / "target").c_str(), 0755);
        mkdir((dir / "elsewhere").c_str(), 0755);
        ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "target/linked").c_str()), 0);
        // This link points to a file that does not exist yet. Opening it for writing would create
        // the file in elsewhere, which must stay empty.
        ASSERT_EQ(symlink((dir / "elsewhere/planted.txt").c_str(), (dir / "target/planted.txt").c_str()), 0);
        Target target(dir / "target");
        CabNotification n = CopyFile(c.name);
        // The answer -1 makes the reader stop, which is why the record holds CABERR_USER_ABORT.
        EXPECT_EQ(setup::SetupNotify(NOTIFY_COPY_FILE, &n), -1) << c.name;
        ASSERT_EQ(hosted.ui.messages.size(), 1u) << c.name;
        // The box says only "Error"; which name failed and why is found in the result's reason.
        EXPECT_EQ(hosted.ui.messages[0].text, "Error");
        EXPECT_EQ(hosted.ui.messages[0].caption, setup::kApplicationTitle);
        EXPECT_EQ(hosted.ui.messages[0].icon, setup::MessageIcon::kWarning);
        ASSERT_TRUE(target.result.failure.has_value()) << c.name;
        EXPECT_EQ(target.result.failure->readerError, CABERR_USER_ABORT);
        EXPECT_NE(target.result.failure->reason.find(c.reason), std::string::npos) << target.result.failure->reason;
        EXPECT_FALSE(fgtest::FileExists(dir / "outside.txt"));
        EXPECT_TRUE(fgtest::ListDirectory(dir / "elsewhere").empty()) << c.name;
    }
}

TEST(SetupNotify, CloseFileInfoStampsAndMarksPrograms) {
    std::tm local{};
    // tm_mon counts from 0, so 2 is March.
    local.tm_year = 125, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 15, local.tm_min = 9;
    local.tm_sec = 26, local.tm_isdst = -1;
    const std::time_t stamped = std::mktime(&local);
    const struct {
        uint16_t date;
        // Extract sends kDosTime in the last case too, but a time without a date must be ignored.
        int32_t runAfterExtraction;
    } cases[] = {{kDosDate, 0}, {kDosDate, 1}, {0, 0}};
    for (const auto& c : cases) {
        setuptest::HostedExtraction hosted;
        fgtest::TempDir dir;
        Target target(dir.Path());
        // Taken before the file is written, as the earliest time it can carry if it is not
        // stamped.
        const std::time_t before = std::time(nullptr);
        EXPECT_EQ(Extract("f", "bytes", c.date, c.runAfterExtraction), 1);
        struct stat info;
        ASSERT_EQ(stat((dir / "f").c_str(), &info), 0);
        if (c.date == 0) {
            EXPECT_GE(info.st_mtime, before) << "date 0 names no time: the file keeps its extraction time";
        } else {
            EXPECT_EQ(info.st_mtime, stamped);
            EXPECT_EQ(info.st_atime, stamped);
        }
        // 0100 is the owner's execute bit, which must be set only for a file flagged to run.
        EXPECT_EQ((info.st_mode & 0100) != 0, c.runAfterExtraction == 1);
        EXPECT_TRUE(hosted.ui.messages.empty());
    }
}

TEST(SetupNotify, FileThatCannotBeFinishedStopsWithErrorBox) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir dir;
    Target target(dir.Path());
    CabNotification n{};
    // No open file has the handle -1, so finishing it is bound to fail.
    n.file = -1;
    // Failure is answered with 0 here and not with the -1 used when a file cannot be created, and
    // the recorded error differs accordingly.
    EXPECT_EQ(setup::SetupNotify(NOTIFY_CLOSE_FILE_INFO, &n), 0) << "the reader then stops with CABERR_TARGET_FILE";
    ASSERT_EQ(hosted.ui.messages.size(), 1u);
    EXPECT_EQ(hosted.ui.messages[0].text, "Error");
    ASSERT_TRUE(target.result.failure.has_value());
    EXPECT_EQ(target.result.failure->readerError, CABERR_TARGET_FILE);
}

TEST(SetupNotify, NextCabinetIsNotAskedForAgainAfterAFailedAttempt) {
    CabNotification n = CopyFile("NEXT.CAB");  // the reader names the next cabinet in name1
    // An error of 0 marks the first request, and the answer 1 lets the reader try the cabinet. If
    // that fails, the reader asks again with the error set. Answering 1 once more would repeat the
    // same attempt without end, so the answer is then -1.
    n.error = 0;
    EXPECT_EQ(setup::SetupNotify(NOTIFY_NEXT_CABINET, &n), 1);
    n.error = CABERR_CABINET_NOT_FOUND;
    EXPECT_EQ(setup::SetupNotify(NOTIFY_NEXT_CABINET, &n), -1);
    for (int32_t type : {NOTIFY_CABINET_INFO, NOTIFY_PARTIAL_FILE, NOTIFY_ENUMERATE})
        EXPECT_EQ(setup::SetupNotify(type, &n), 1) << type;
}

}  // namespace
