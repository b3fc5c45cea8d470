/*
 * Runs ApplyConfiguration on INI files written into a fresh temporary directory and checks what
 * reaches the mail job, the settings and the form values of the request. Apply is the usual path:
 * it writes the file, fills the request, enters the directory for the call and collects the
 * results in an Applied. The receipt tests follow the counter through the INI and through a
 * counter file of its own, comparing the number handed out with what is left on disk. The working
 * directory belongs to the whole process, so a test whose call throws, or that calls
 * ApplyConfiguration directly, has to leave the directory itself.
 */
#include "formgate/request/configuration.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "platform/profile.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// What one call left behind. The three form values are copied out because the request is local to
// Apply and gone when it returns.
struct Applied {
    MailJob job;
    Settings settings;
    std::string recipient;
    std::string email;
    std::string receipt;
};

// Applies an initialisation file (none when `ini` is null) to a request holding `form`.
Applied Apply(const fgtest::TempDir& dir, const char* ini, std::vector<std::pair<std::string, std::string>> form) {
    // Stays empty when there is no INI; ApplyConfiguration takes the empty path as "no
    // initialisation file found".
    std::string path;
    if (ini != nullptr) {
        path = dir / "QUILPT.ini";
        fgtest::WriteFile(path, ini);
    }
    CgiRequest request;
    // The form has to be filled before the call, since the fallbacks for EMAIL and RECIPIENT and
    // the receipt number depend on what was sent.
    for (const auto& [name, value] : form) request.SetFormValue(name, value);
    Applied applied;
    InitMailJob(&applied.job);
    // The default log file is relative to the current directory.
    char oldCwd[4096];
    // EXPECT_ rather than ASSERT_ throughout, because ASSERT_ returns without a value and would
    // not compile in a function that returns an Applied.
    EXPECT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    EXPECT_EQ(chdir(dir.Path().c_str()), 0);
    // If this throws, the change back below is skipped and the process stays in `dir`; a test that
    // expects a RequestEnd must restore the directory.
    ApplyConfiguration(path, "/current", applied.job, request, applied.settings);
    EXPECT_EQ(chdir(oldCwd), 0);
    applied.recipient = request.GetFormValue("RECIPIENT");
    applied.email = request.GetFormValue("EMAIL");
    applied.receipt = request.GetFormValue("RECEIPT_NUMBER");
    return applied;
}

TEST(Configuration, DefaultsWithoutAnInitialisationFile) {
    fgtest::TempDir dir;
    Applied a = Apply(dir, nullptr, {});
    EXPECT_EQ(a.job.smtpHost, "mail");
    // A relative name, so the log lands in the directory Apply entered; that is why other tests
    // read it as dir / "HARLON.LOG".
    EXPECT_EQ(a.job.logFile, "HARLON.LOG");
    EXPECT_EQ(a.job.logLevel, 1);
    EXPECT_EQ(a.job.tempDirectory, "/current");
    EXPECT_EQ(a.job.sender, kDefaultSender);
    EXPECT_EQ(a.settings.templateDirectory, "./Harlon/Templates/");
    EXPECT_EQ(a.settings.pgpDirectory, "/usr/local/pgp/");
    EXPECT_EQ(a.settings.allowedReferrers, "");
    EXPECT_EQ(a.settings.defaultRecipient, "");
    // The last fallback goes into the form value only: defaultRecipient above stays empty.
    EXPECT_EQ(a.recipient, "webmaster");
    EXPECT_EQ(a.receipt, "");
}

// The section is written in lower case to show that its name matches in any case. The PGP key at
// the end shares its start with PGP_Path and must not disturb it.
TEST(Configuration, EveryKeyReachesItsPlace) {
    fgtest::TempDir dir;
    Applied a = Apply(dir,
                      "[quillpost]\nPGP_Path=/opt/pgp\nTEMP=/var/tmp\nLOGFILE=/var/log/f.log\n"
                      "DEFAULTSENDER=me@here\nLOG_LEVEL=15\nTEMPLATE_DIR=tpl\nSMTP=smtp.example:2525\n"
                      "Referers=a.example, b.example\nDefaultRecipient=desk@example\nPGP=/ignored\n",
                      {});
    EXPECT_EQ(a.settings.pgpDirectory, "/opt/pgp/");
    EXPECT_EQ(a.job.tempDirectory, "/var/tmp");
    EXPECT_EQ(a.job.logFile, "/var/log/f.log");
    EXPECT_EQ(a.job.sender, "me@here");
    EXPECT_EQ(a.job.logLevel, 15);
    EXPECT_EQ(a.settings.templateDirectory, "tpl");  // no separator added
    EXPECT_EQ(a.job.smtpHost, "smtp.example:2525");
    EXPECT_EQ(a.settings.allowedReferrers, "a.example, b.example");
    EXPECT_EQ(a.recipient, "desk@example");
}

// A slash is added only where one is missing. An empty value stays empty: completing it would turn
// it into "/", the root, and it is not replaced by the default either, since the key is present.
TEST(Configuration, PgpDirectoryCompletion) {
    struct Case {
        const char* ini;
        const char* expected;
    } cases[] = {
        {"[Quillpost]\nPGP_Path=/opt/pgp\n", "/opt/pgp/"},
        {"[Quillpost]\nPGP_Path=/opt/pgp/\n", "/opt/pgp/"},
        {"[Quillpost]\nPGP_Path=\n", ""},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        EXPECT_EQ(Apply(dir, c.ini, {}).settings.pgpDirectory, c.expected) << c.ini;
    }
}

// ReceiptNumber holds the next number to hand out, so the request gets the stored value and the
// file gets that value plus one: 41 goes out, 42 is stored. A missing key counts as 1, text that
// is no number as 0.
TEST(Configuration, ReceiptCounter) {
    struct Case {
        const char* name;
        const char* ini;
        const char* formValue;  // RECEIPT_NUMBER as sent; empty: not asked for
        const char* receipt;
        const char* counterAfter;
    } cases[] = {
        {"counter handed out and advanced", "[Quillpost]\nReceiptNumber=41\n", "yes", "41", "42"},
        {"no counter yet starts at one", "[Quillpost]\n", "x", "1", "2"},
        {"unreadable counter reads as zero", "[Quillpost]\nReceiptNumber=abc\n", "x", "0", "1"},
        {"form without the field leaves the file alone", "[Quillpost]\nReceiptNumber=41\n", "", "", "41"},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        // The field is set in every case, so the last one also shows that an empty RECEIPT_NUMBER
        // counts as not asked for.
        Applied a = Apply(dir, c.ini, {{"RECEIPT_NUMBER", c.formValue}});
        EXPECT_EQ(a.receipt, c.receipt) << c.name;
        EXPECT_EQ(platform::ReadProfileString(dir / "QUILPT.ini", "Quillpost", "ReceiptNumber", "<absent>"),
                  c.counterAfter)
            << c.name;
    }
}

// ReceiptCounterFile: the counter leaves the settings file, which is never written again; the
// file starts from the INI's number, so no number is handed out twice across the change.
TEST(Configuration, ReceiptCounterInAFileOfItsOwn) {
    struct Case {
        const char* name;
        const char* iniNumber;    // the INI's ReceiptNumber line, if any
        const char* fileBefore;   // nullptr: no counter file yet
        const char* receipt;
        // Written back as bare digits and a newline, so " 12 \r\n" comes back as "13\n".
        const char* fileAfter;
    } cases[] = {
        {"the first run starts from the INI's number", "ReceiptNumber=41\n", nullptr, "41", "42\n"},
        {"then the file counts", "ReceiptNumber=41\n", "7\n", "7", "8\n"},
        {"neither: one", "", nullptr, "1", "2\n"},
        {"blanks around the number", "", " 12 \r\n", "12", "13\n"},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        const std::string counter = dir / "counter";
        if (c.fileBefore != nullptr) fgtest::WriteFile(counter, c.fileBefore);
        // Kept in a variable so that the INI can be compared as a whole after the call.
        const std::string ini = "[Quillpost]\n" + std::string(c.iniNumber) + "ReceiptCounterFile=" + counter + "\n";
        Applied a = Apply(dir, ini.c_str(), {{"RECEIPT_NUMBER", "x"}});
        EXPECT_EQ(a.receipt, c.receipt) << c.name;
        EXPECT_EQ(fgtest::ReadFile(counter), c.fileAfter) << c.name;
        // The INI still says 41 after the counter has moved to 42. From then on an existing
        // counter file wins, even with a lower number, as the case with 7 shows.
        EXPECT_EQ(fgtest::ReadFile(dir / "QUILPT.ini"), ini) << c.name;
        // The lock lies beside the file that is counted in and stays there after the call, so its
        // place tells which file was locked.
        EXPECT_FALSE(fgtest::FileExists(dir / "QUILPT.ini.lock")) << c.name;
        EXPECT_TRUE(fgtest::FileExists(counter + ".lock")) << c.name;
    }
}

// Replacing the file under the link's own name would turn the link into a plain file and leave the
// real counter at 5.
TEST(Configuration, ReceiptCounterFileThroughALinkIsReplacedWhereItLeads) {
    fgtest::TempDir dir;
    ASSERT_EQ(mkdir((dir / "state").c_str(), 0755), 0);
    fgtest::WriteFile(dir / "state/counter", "5\n");
    ASSERT_EQ(symlink("state/counter", (dir / "counter").c_str()), 0);
    const std::string ini = "[Quillpost]\nReceiptCounterFile=" + (dir / "counter") + "\n";
    EXPECT_EQ(Apply(dir, ini.c_str(), {{"RECEIPT_NUMBER", "x"}}).receipt, "5");
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat((dir / "counter").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(fgtest::ReadFile(dir / "state/counter"), "6\n");
    // With the lock beside the real file, requests that reach the counter through different links
    // share one lock.
    EXPECT_TRUE(fgtest::FileExists(dir / "state/counter.lock"));
}

// A counter file that holds no number is no counter: handing out a guess could give a number
// twice, so the request ends with the failure page and the file stays as it is.
TEST(Configuration, ReceiptCounterFileWithoutANumberEndsTheRequest) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Nothing, letters, a digit run with a letter behind it, a sign alone, and 33 digits, more
    // than a 64-bit integer can hold.
    for (const char* content : {"", "abc\n", "12a\n", "-\n", "123456789012345678901234567890123\n"}) {
        fgtest::TempDir dir;
        const std::string counter = dir / "counter";
        fgtest::WriteFile(counter, content);
        // ReceiptNumber=9 is a usable number on purpose: it must not step in once a counter file
        // exists, however unreadable that file is.
        const std::string ini = "[Quillpost]\nReceiptNumber=9\nReceiptCounterFile=" + counter + "\n";
        try {
            Apply(dir, ini.c_str(), {{"RECEIPT_NUMBER", "x"}});
            ADD_FAILURE() << "no end for '" << content << "'";
        } catch (const RequestEnd& end) {
            EXPECT_EQ(end.failureKind, FailureKind::kUnavailable) << content;
            EXPECT_EQ(end.failureMessage, std::optional<std::string>(kUnavailableMessage)) << content;
        }
        ASSERT_EQ(chdir(cwd), 0);  // the end left Apply inside the site
        EXPECT_EQ(fgtest::ReadFile(counter), content);
        EXPECT_NE(fgtest::ReadFile(dir / "HARLON.LOG")
                      .find("Receipt counter: '" + counter + "' holds no receipt number; write the next number into "
                            "it; no receipt number handed out.\n"),
                  std::string::npos)
            << fgtest::ReadFile(dir / "HARLON.LOG");
    }
}

// With no file to store the next number in, each such request would get 1 again, which is why the
// log has to say that it is not counted.
TEST(Configuration, ReceiptWithoutAnInitialisationFileIsOneAndWritesNothing) {
    fgtest::TempDir dir;
    Applied a = Apply(dir, nullptr, {{"RECEIPT_NUMBER", "x"}});
    EXPECT_EQ(a.receipt, "1");
    EXPECT_FALSE(fgtest::FileExists(dir / "QUILPT.ini"));
    EXPECT_NE(fgtest::ReadFile(dir / "HARLON.LOG").find("No initialisation file found: receipt number 1 is not counted.\n"),
              std::string::npos);
}

// Calls ApplyConfiguration directly because Apply can only use an INI inside the temporary
// directory. /proc/version can be read but has no ReceiptNumber, so the number is 1. Unlike a
// counter file without a number, a failed advance does not end the request.
TEST(Configuration, CounterThatCannotBeAdvancedIsLogged) {
    fgtest::TempDir dir;
    CgiRequest request;
    request.SetFormValue("RECEIPT_NUMBER", "x");
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // No lock file can be made beside a file in /proc.
    ApplyConfiguration("/proc/version", "/current", job, request, settings);
    EXPECT_EQ(request.GetFormValue("RECEIPT_NUMBER"), "1");
    EXPECT_NE(fgtest::ReadFile(dir / "HARLON.LOG")
                  .find("Receipt number 1 handed out, but the counter was not advanced: could not open "
                        "'/proc/version.lock'"),
              std::string::npos)
        << fgtest::ReadFile(dir / "HARLON.LOG");
    ASSERT_EQ(chdir("/"), 0);
}

// EMAIL falls back to DEFAULTEMAIL and then to nothing; RECIPIENT falls back to DefaultRecipient
// and then to "webmaster". A field sent empty falls through just like one not sent.
TEST(Configuration, SenderAndRecipientChains) {
    struct Case {
        const char* name;
        const char* ini;
        std::vector<std::pair<std::string, std::string>> form;
        const char* email;
        const char* recipient;
    } cases[] = {
        {"form values win", "[Quillpost]\nDefaultRecipient=desk\n",
         {{"EMAIL", "e"}, {"DEFAULTEMAIL", "d"}, {"RECIPIENT", "r"}}, "e", "r"},
        {"empty EMAIL takes DEFAULTEMAIL", "", {{"EMAIL", ""}, {"DEFAULTEMAIL", "d"}}, "d", "webmaster"},
        {"nothing to fall back on", "", {}, "", "webmaster"},
        {"empty RECIPIENT takes the configured one", "[Quillpost]\nDefaultRecipient=desk\n",
         {{"RECIPIENT", ""}}, "", "desk"},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        Applied a = Apply(dir, c.ini, c.form);
        EXPECT_EQ(a.email, c.email) << c.name;
        EXPECT_EQ(a.recipient, c.recipient) << c.name;
    }
}

}  // namespace
