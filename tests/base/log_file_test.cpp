/*
 * Checks which entries reach the log, how each is laid out on its line, and what happens when the
 * log cannot be opened or is a device name. Most tests build a job with a log path and level,
 * write through WriteLog, and then read back the file or the captured standard error. The last
 * test covers status lines, which go to a list held by the job instead of a file. File tests use a
 * temporary directory of their own, so no entry from another test is mixed in.
 */
#include "formgate/base/log_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <unistd.h>

#include "formgate/base/mail_job.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// The levels are not a plain threshold: 10 writes entries 1 and 10 but leaves out 5, while 15
// writes 1, 5 and 15 but leaves out 10. Values between or outside the four levels, such as 6 or
// 16, write nothing, not even entry level 1.
TEST(LogLevel, Table) {
    struct Case {
        int logLevel;
        std::vector<int> written;  // of the entry levels 1, 5, 10, 15
    } cases[] = {
        {1, {1}}, {5, {1, 5}}, {10, {1, 10}}, {15, {1, 5, 15}},
        {0, {}}, {2, {}}, {4, {}}, {6, {}}, {9, {}}, {11, {}}, {14, {}}, {16, {}}, {-1, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> written;
        for (int entry : {1, 5, 10, 15}) {
            if (LogLevelWrites(c.logLevel, entry)) written.push_back(entry);
        }
        EXPECT_EQ(written, c.written) << "log level " << c.logLevel;
    }
}

// Initialises the job before setting the path and level, so these two values stand whatever the
// initialisation puts there.
MailJob JobLoggingTo(const std::string& path, int level) {
    MailJob job;
    InitMailJob(&job);
    job.logFile = path;
    job.logLevel = level;
    return job;
}

TEST(WriteLog, EntryFormatAndALineEndWhereTheMessageHasNone) {
    fgtest::TempDir dir;
    // Level 15 lets both the level 1 and the level 5 entry through.
    MailJob job = JobLoggingTo(dir / "f.log", 15);
    WriteLog(job, 1, "Cannot open Header File.");
    WriteLog(job, 5, "value %d %s\n", 7, "x");
    char pid[16];
    // Pads the process id with zeros to at least five digits, so 42 becomes 00042; a longer id
    // keeps all its digits.
    std::snprintf(pid, sizeof pid, "%05d", static_cast<int>(getpid()));
    std::string stamp = R"(\[\d\d/\d\d/\d\d\|\d\d:\d\d:\d\d\|)" + std::string(pid) + R"(\] )";
    // regex_match has to cover the whole file, so a second line end after either message, or any
    // stray text, fails the test.
    EXPECT_TRUE(std::regex_match(fgtest::ReadFile(dir / "f.log"),
                                 std::regex(stamp + "Cannot open Header File\\.\n" + stamp + "value 7 x\n")))
        << fgtest::ReadFile(dir / "f.log");
}

// Every entry is one line, whatever the format or a value holds: only the entry's last line end
// (LF, or CR LF where a value such as a server's reply brings it) is written as such.
TEST(WriteLog, AnEntryIsOneLine) {
    struct Case {
        const char* title;
        std::string logged;  // what the entry's message comes out as
        std::function<void(const MailJob&)> write;
    };
    // In the expected texts "\\x0A" is four visible characters, a backslash and then x0A, while
    // "\n" is a real line end. The second case passes a value shaped like a new entry and expects
    // it to stay inside the first line.
    const Case cases[] = {
        {"the format's own line ends", "a\\x0Ab\\x0D\\x0Ac\n", [](const MailJob& job) { WriteLog(job, 1, "a\nb\r\nc\n"); }},
        {"a value's line ends", "v: x\\x0A[01/01/26|00:00:00|00001] y\n",
         [](const MailJob& job) { WriteLog(job, 1, "v: %s\n", "x\n[01/01/26|00:00:00|00001] y"); }},
        {"a value ending the entry keeps its CR LF", "reply: 250 a\\x0A250 b\r\n",
         [](const MailJob& job) { WriteLog(job, 1, "reply: %s", "250 a\n250 b\r\n"); }},
        {"a lone CR at the end is shown", "x\\x0D\n", [](const MailJob& job) { WriteLog(job, 1, "x\r"); }},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        MailJob job = JobLoggingTo(dir / "f.log", 1);
        c.write(job);
        const std::string log = fgtest::ReadFile(dir / "f.log");
        // Cuts at the first "] ", which closes the stamp; the second case has another one inside
        // its message, so searching from the end would drop part of it.
        EXPECT_EQ(log.substr(log.find("] ") + 2), c.logged) << c.title;
    }
}

TEST(WriteLog, FileIsCreatedEvenWhenTheEntryIsNotWritten) {
    fgtest::TempDir dir;
    // An entry of level 15 is filtered out at log level 1, yet the call still has to open the file
    // and leave it empty.
    WriteLog(JobLoggingTo(dir / "f.log", 1), 15, "detail\n");
    EXPECT_TRUE(fgtest::FileExists(dir / "f.log"));
    EXPECT_EQ(fgtest::ReadFile(dir / "f.log"), "");
}

TEST(WriteLog, MessageIsCutTo1999Characters) {
    fgtest::TempDir dir;
    WriteLog(JobLoggingTo(dir / "f.log", 1), 1, "%s", std::string(5000, 'm').c_str());
    std::string log = fgtest::ReadFile(dir / "f.log");
    // Subtracting the stamp and its two closing characters leaves the cut message plus one added
    // line end, hence the limit plus 1.
    EXPECT_EQ(log.size() - log.find("] ") - 2, kMaxLogMessage + 1);
    EXPECT_TRUE(log.ends_with("m\n")) << "the cut message still ends its line";
}

TEST(WriteLog, UnopenableFileIsReportedBesideTheTone) {
    fgtest::TempDir dir;
    testing::internal::CaptureStderr();
    // The folder "missing" is not created, so both calls fail to open the file with the same
    // error.
    WriteLog(JobLoggingTo(dir / "missing/f.log", 1), 1, "lost\n");
    WriteLog(JobLoggingTo(dir / "missing/f.log", 1), 1, "lost again\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "formgate: the log file " + (dir / "missing/f.log") +
                  " cannot be written: No such file or directory\ntone 1800 Hz 500 ms\ntone 1800 Hz 500 ms\n")
        << "the path and the reason once, the tone with every entry";
}

TEST(WriteLog, DeviceNames) {
    // The console name is matched in any letter case, and its entries arrive on standard error
    // with the usual stamp.
    for (const char* console : {"CON", "con", "Con"}) {
        testing::internal::CaptureStderr();
        WriteLog(JobLoggingTo(console, 1), 1, "to console\n");
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_NE(written.find("] to console\n"), std::string::npos) << console;
    }
    fgtest::TempDir dir;
    // A relative name resolves against the working directory, so if "nul" were taken for an
    // ordinary file it would appear in this folder, where the check below looks.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    testing::internal::CaptureStderr();
    WriteLog(JobLoggingTo("nul", 1), 1, "nowhere\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no tone: the null device opened
    EXPECT_FALSE(fgtest::FileExists(dir / "nul"));
    // The working directory belongs to the whole process and would otherwise carry over into later
    // tests.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(ShowStatus, AddsLinesOnlyWhenTheJobHasAList) {
    MailJob job;
    InitMailJob(&job);
    // Without a list the call still returns 1 and the text goes nowhere.
    EXPECT_EQ(ShowStatus(job, "ignored %d", 1), 1);
    std::vector<std::string> lines;
    // The job keeps a pointer to this local vector, so the vector must live as long as status is
    // shown through the job.
    job.statusList = &lines;
    ShowStatus(job, "Connected to Server (%s:%d)!", "h", 25);
    ShowStatus(job, "%s", std::string(3000, 's').c_str());
    // Stops the test here on a wrong count, since the checks below index both elements.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Connected to Server (h:25)!");
    // The 3000 characters are cut to the same limit as a log message, but no line end is added, so
    // the size is exactly that limit.
    EXPECT_EQ(lines[1].size(), kMaxLogMessage);
}

}  // namespace
