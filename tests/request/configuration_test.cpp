/*
 * Checks how settings from an initialisation file, built-in defaults and form values combine into
 * a mail job, a settings object and the request. Apply writes the file into a temporary directory,
 * runs ApplyConfiguration from inside that directory and returns copies of what it filled in. The
 * form values are read back as well, because the configuration step writes the chosen recipient,
 * sender address and receipt number into the request. The receipt tests also inspect the file and
 * the log left on disk.
 */
#include "formgate/request/configuration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "formgate/base/mail_job.h"
#include "platform/profile.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Holds the three form values separately because the request is local to Apply and gone when it
// returns.
struct Applied {
    MailJob job;
    Settings settings;
    std::string recipient;
    std::string email;
    std::string receipt;
};

// Applies an initialisation file (none when `ini` is null) to a request holding `form`.
Applied Apply(const fgtest::TempDir& dir, const char* ini, std::vector<std::pair<std::string, std::string>> form) {
    // The path stays empty when ini is null, which stands for no file. An ini of "" is a different
    // case: the file exists but holds no keys.
    std::string path;
    if (ini != nullptr) {
        path = dir / "QUILPT.ini";
        fgtest::WriteFile(path, ini);
    }
    CgiRequest request;
    for (const auto& [name, value] : form) request.SetFormValue(name, value);
    Applied applied;
    InitMailJob(&applied.job);
    // The default log file is relative to the current directory.
    char oldCwd[4096];
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns one.
    EXPECT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    EXPECT_EQ(chdir(dir.Path().c_str()), 0);
    ApplyConfiguration(path, "/current", applied.job, request, applied.settings);
    // The working directory belongs to the whole process, so it is put back before later tests
    // run.
    EXPECT_EQ(chdir(oldCwd), 0);
    applied.recipient = request.GetFormValue("RECIPIENT");
    applied.email = request.GetFormValue("EMAIL");
    applied.receipt = request.GetFormValue("RECEIPT_NUMBER");
    return applied;
}

// "/current" is the directory argument Apply passes, and it serves as the temporary directory when
// no TEMP key is given. "webmaster" appears in the request alone; settings.defaultRecipient stays
// empty.
TEST(Configuration, DefaultsWithoutAnInitialisationFile) {
    fgtest::TempDir dir;
    Applied a = Apply(dir, nullptr, {});
    EXPECT_EQ(a.job.smtpHost, "mail");
    EXPECT_EQ(a.job.logFile, "HARLON.LOG");
    EXPECT_EQ(a.job.logLevel, 1);
    EXPECT_EQ(a.job.tempDirectory, "/current");
    EXPECT_EQ(a.job.sender, kDefaultSender);
    EXPECT_EQ(a.settings.templateDirectory, "./Harlon/Templates/");
    EXPECT_EQ(a.settings.pgpDirectory, "/usr/local/pgp/");
    EXPECT_EQ(a.settings.allowedReferrers, "");
    EXPECT_EQ(a.settings.defaultRecipient, "");
    EXPECT_EQ(a.recipient, "webmaster");
    EXPECT_EQ(a.receipt, "");
}

// The section is written in lower case here and capitalised in other tests, so its lookup ignores
// case. The PGP key at the end must not disturb the directory taken from PGP_Path.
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

// The slash is added just when it is lacking. A key that is present but empty overrides the
// built-in directory and stays empty, and does not turn into "/".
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

// The stored number is the next one to hand out: 41 goes to the form and 42 to the file. A missing
// key starts at 1, but text that is no number reads as 0 and leaves 1 behind. What the form sends
// is just a flag, so "yes" is overwritten by the number.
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
        Applied a = Apply(dir, c.ini, {{"RECEIPT_NUMBER", c.formValue}});
        EXPECT_EQ(a.receipt, c.receipt) << c.name;
        // Reads the file again after Apply, while dir still exists, to see that the new count
        // reached the disk.
        EXPECT_EQ(platform::ReadProfileString(dir / "QUILPT.ini", "Quillpost", "ReceiptNumber", "<absent>"),
                  c.counterAfter)
            << c.name;
    }
}

TEST(Configuration, ReceiptWithoutAnInitialisationFileIsOneAndWritesNothing) {
    fgtest::TempDir dir;
    Applied a = Apply(dir, nullptr, {{"RECEIPT_NUMBER", "x"}});
    EXPECT_EQ(a.receipt, "1");
    EXPECT_FALSE(fgtest::FileExists(dir / "QUILPT.ini"));
    // The default log name is relative, so the log lands in the directory Apply had switched to.
    EXPECT_NE(fgtest::ReadFile(dir / "HARLON.LOG").find("No initialisation file found: receipt number 1 is not counted.\n"),
              std::string::npos);
}

// Calls ApplyConfiguration directly because Apply can name no file outside its own directory. The
// number is still handed out when the counter cannot be stored; the failure goes to the log.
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
    // Leaves the temporary directory before dir goes out of scope. Tests that run afterwards in
    // this process start from the root directory.
    ASSERT_EQ(chdir("/"), 0);
}

// An empty value counts as missing at each step. The address falls from EMAIL to DEFAULTEMAIL and
// then to nothing; the recipient falls from RECIPIENT to DefaultRecipient and then to "webmaster".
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
