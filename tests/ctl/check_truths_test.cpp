// formgatectl check telling the truth about what a submission will meet, run as a site owner
// runs it: the settings reached through a link, what a submission needs (DKIM key, CAPTCHA
// secret, password file, spool, Sendmail program) judged for the web server's user, the
// warnings for what a production site should not keep, the real default of MaxRequestBytes, and
// --send-to composing the test mail exactly as a form's mail, through Sendmail when that is set.
// As root the web server's user is "nobody", for whom the site's files are another's.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/mail/dkim_keys.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool AsRoot() { return geteuid() == 0; }

// The web server's user of the tests: another user as root, else the user running them.
std::string WebUser() {
    if (AsRoot()) return "nobody";
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? user->pw_name : std::to_string(geteuid());
}

// What a production site sets; each case adds to it or overrides it (the first key counts).
constexpr const char* kProduction =
    "Referers=www.example.org\nDebugVariables=off\nAcceptGet=off\nMailFrom=forms@example.org\nLOG_LEVEL=5\n";

class CheckSite {
public:
    CheckSite() { chmod(dir_.Path().c_str(), 0755); }  // the web server's user must reach the site

    const fgtest::TempDir& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ / name; }

    // `before`: formgatectl's own options before the command (--user NAME).
    fgtest::ProgramResult Check(const std::string& settings, std::vector<std::string> more = {},
                                const std::string& ini = "", std::vector<std::string> before = {}) const {
        const std::string path = ini.empty() ? Path("QUILPT.ini") : ini;
        fs::create_directories(fs::path(path).parent_path());
        fgtest::WriteFile(path, "[Quillpost]\n" + settings + "TEMP=" + dir_.Path() + "\nLOGFILE=" + Path("formgate.log") +
                                    "\nTEMPLATE_DIR=" + dir_.Path() + "/\n");
        fgtest::ProgramRun run;
        run.program = fgtest::BinPath("formgatectl");
        run.arguments = before;
        run.arguments.insert(run.arguments.end(), {"check", "--ini", path, "--web-user", WebUser()});
        run.arguments.insert(run.arguments.end(), more.begin(), more.end());
        run.environment = {"PATH=/usr/bin:/bin"};
        run.workingDirectory = dir_.Path();
        return fgtest::RunProgram(run);
    }

private:
    fgtest::TempDir dir_;
};

std::string Smtp(int port) { return "SMTP=127.0.0.1:" + std::to_string(port) + "\n"; }

bool Has(const fgtest::ProgramResult& result, const std::string& text) {
    return result.output.find(text) != std::string::npos;
}

// Through the link /etc/QUILPT.ini -> formgate/QUILPT.ini the counter writes beside the file
// the link leads to, so that directory is judged, never the link's.
TEST(CheckTruths, ALinkIsJudgedByTheFileItLeadsTo) {
    RealSmtpServer server;
    CheckSite site;
    fs::create_directories(site.Path("etc/formgate"));
    fs::create_symlink("formgate/QUILPT.ini", site.Path("etc/QUILPT.ini"));
    site.Check(kProduction + Smtp(server.Port()), {}, site.Path("etc/formgate/QUILPT.ini"));
    chmod(site.Path("etc").c_str(), 0555);  // as on a real system, the link's directory is closed
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"check", "--ini", site.Path("etc/QUILPT.ini"), "--web-user", WebUser()};
    run.environment = {"PATH=/usr/bin:/bin"};
    const fgtest::ProgramResult result = fgtest::RunProgram(run);
    chmod(site.Path("etc").c_str(), 0755);
    EXPECT_TRUE(Has(result, "  (a link to " + site.Path("etc/formgate/QUILPT.ini") + ")\n")) << result.output;
    EXPECT_TRUE(Has(result, "its directory        " + site.Path("etc/formgate") + ": writable\n")) << result.output;
    EXPECT_FALSE(Has(result, site.Path("etc") + ": NOT writable")) << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;
}

// Each need that would make every form fail fails the check, though the mail path works.
TEST(CheckTruths, WhatEverySubmissionNeedsIsChecked) {
    RealSmtpServer server;
    CheckSite site;
    for (const char* keys : {"good", "weak", "roots"}) fs::create_directory(site.Path(keys));
    const DkimTestKey good = MakeDkimKey(site.Path("good"), "rsa");
    const DkimTestKey weak = MakeDkimKey(site.Path("weak"), "rsa", 1024);
    const DkimTestKey roots = MakeDkimKey(site.Path("roots"), "rsa");
    fs::copy_file(good.keyFile, site.Path("open.pem"));
    chmod(site.Path("open.pem").c_str(), 0644);
    if (AsRoot()) chown(good.keyFile.c_str(), getpwnam("nobody")->pw_uid, 0);  // the web server's user's key
    fgtest::WriteFile(site.Path("captcha.secret"), "\n");
    fs::create_directory(site.Path("spool"));
    chmod(site.Path("spool").c_str(), 0700);
    if (AsRoot()) chown(site.Path("spool").c_str(), getpwnam("nobody")->pw_uid, 0);
    const std::string dkim = "DKIM_Domain=example.org\nDKIM_Selector=s1\nDKIM_KeyFile=";
    const struct {
        const char* name;
        std::string settings;
        int exitStatus;
        std::string line;
        bool mailPathWorks = true;
    } cases[] = {
        {"a usable key", dkim + good.keyFile + "\n", 0,
         "DKIM key             " + good.keyFile + ": signs as s1._domainkey.example.org\n"},
        {"a missing key", dkim + site.Path("missing.pem") + "\n", 1,
         "DKIM key             " + site.Path("missing.pem") + ": FAILED: "},
        {"a key others can read", dkim + site.Path("open.pem") + "\n", 1,
         "DKIM key             " + site.Path("open.pem") + ": FAILED: "},
        {"a weak key", dkim + weak.keyFile + "\n", 1, "DKIM key             " + weak.keyFile + ": FAILED: "},
        {"an empty CAPTCHA secret",
         "CaptchaVerifyURL=https://captcha.example.net/siteverify\nCaptchaField=t\nCaptchaSecretFile=" +
             site.Path("captcha.secret") + "\n",
         1, "CAPTCHA secret       " + site.Path("captcha.secret") + ": FAILED: '" + site.Path("captcha.secret") +
                "' holds no secret\n"},
        {"a missing password file", "SMTP_User=site\nSMTP_PasswordFile=" + site.Path("password") + "\n", 1,
         "password file        " + site.Path("password") + ": FAILED: it does not exist\n", false},
        {"a relative spool", "SpoolDir=spool\n", 1, "spool                spool: FAILED: not an absolute path"},
        {"a missing spool", "SpoolDir=" + site.Path("nospool") + "\n", 1,
         "spool                " + site.Path("nospool") + ": FAILED: no such directory\n"},
        {"the web server's spool", "SpoolDir=" + site.Path("spool") + "\n", 0,
         "spool                " + site.Path("spool") + ": writable\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fgtest::ProgramResult result = site.Check(c.settings + kProduction + Smtp(server.Port()));
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.output;
        EXPECT_TRUE(Has(result, c.line)) << result.output;
        EXPECT_EQ(Has(result, "Result: the mail path works.\n"), c.mailPathWorks) << result.output;
        EXPECT_EQ(Has(result, "Result: FAILED at step \"needs\": every submission would fail"), c.exitStatus != 0)
            << result.output;
    }
    if (AsRoot()) {  // a key root can read but the web server's user cannot
        const fgtest::ProgramResult result = site.Check(dkim + roots.keyFile + "\n" + kProduction + Smtp(server.Port()));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Has(result, roots.keyFile + ": FAILED: the web server's user nobody cannot read it\n")) << result.output;
    }
    EXPECT_EQ(server.MessageCount(), 0);
}

TEST(CheckTruths, WarnsOfWhatAProductionSiteShouldNotKeep) {
    RealSmtpServer server;
    CheckSite site;
    const struct {
        const char* name;
        std::string settings;
        std::string warning;  // empty: none of the settings' warnings
    } cases[] = {
        {"production settings", "", ""},
        {"no Referers", "Referers=\n", "WARNING: Referers is empty"},
        {"debug dumps", "DebugVariables=on\n", "WARNING: DebugVariables is not off"},
        {"GET submissions", "AcceptGet=on\n", "WARNING: AcceptGet is not off"},
        {"no MailFrom", "MailFrom=\n", "WARNING: MailFrom is empty"},
        {"visitors' data logged", "LOG_LEVEL=15\n", "WARNING: LOG_LEVEL is 15"},
        {"a short HELO name", "HeloName=web1\n", "WARNING: HeloName web1 has no dot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fgtest::ProgramResult result = site.Check(c.settings + kProduction + Smtp(server.Port()));
        EXPECT_EQ(result.exitStatus, 0) << "warnings do not fail the check\n" << result.output;
        for (const char* any : {"Referers is", "DebugVariables is", "AcceptGet is", "MailFrom is", "LOG_LEVEL is",
                                "HeloName "}) {
            const bool expected = !c.warning.empty() && c.warning.find(any) != std::string::npos;
            EXPECT_EQ(Has(result, std::string("WARNING: ") + any), expected) << any << "\n" << result.output;
        }
    }
    EXPECT_TRUE(Has(site.Check(std::string(kProduction) + "HeloName=[192.0.2.1]\n" + Smtp(server.Port())),
                    "greeting name      [192.0.2.1]\n"));
    if (!AsRoot()) GTEST_SKIP() << "the files' warnings need files another user owns";
    const fgtest::ProgramResult closed = site.Check(kProduction + Smtp(server.Port()));
    EXPECT_TRUE(Has(closed, "Warnings (what a production site should not keep):\n  none\n")) << closed.output;
    chmod(site.Path("").c_str(), 0777);
    // Root acts on no settings another user can change; the web server's user sees the warnings.
    const fgtest::ProgramResult asRoot = site.Check(kProduction + Smtp(server.Port()));
    const fgtest::ProgramResult open = site.Check(kProduction + Smtp(server.Port()), {}, "", {"--user", WebUser()});
    chmod(site.Path("").c_str(), 0755);
    EXPECT_EQ(asRoot.exitStatus, 1);
    EXPECT_TRUE(asRoot.errors.starts_with("formgatectl check: refusing to run as root: the settings file " +
                                          site.Path("QUILPT.ini") + " can be changed by others than root: " +
                                          site.Dir().Path() + " is writable by everyone (mode 0777).\n"))
        << asRoot.errors;
    EXPECT_TRUE(Has(open, "WARNING: the web server's user nobody can write " + site.Dir().Path() +
                              ": a break-in into the web server could change the answer pages.\n"))
        << open.output;
    EXPECT_TRUE(Has(open, ": a break-in into the web server could change formgate's settings.\n")) << open.output;
}

TEST(CheckTruths, MaxRequestBytesShowsItsRealDefault) {
    RealSmtpServer server;
    CheckSite site;
    EXPECT_TRUE(Has(site.Check(kProduction + Smtp(server.Port())),
                    "  MaxRequestBytes    = 1048576 URL-encoded, 53477376 multipart (not set: the default)\n"));
    EXPECT_TRUE(Has(site.Check(std::string(kProduction) + "MaxUploads=2\nMaxUploadBytes=1000\n" + Smtp(server.Port())),
                    "  MaxRequestBytes    = 1048576 URL-encoded, 1050576 multipart (not set: the default)\n"));
}

// The test mail is a form's mail: Date, Message-ID, MailFrom with the sender as Reply-To, and
// the site's DKIM signature, which the receiving side verifies.
TEST(CheckTruths, TheTestMailIsComposedAsAFormsMail) {
    RealSmtpServer server;
    CheckSite site;
    const DkimTestKey key = MakeDkimKey(site.Path(""), "rsa");
    if (AsRoot()) chown(key.keyFile.c_str(), getpwnam("nobody")->pw_uid, 0);  // the web server's user's key
    const fgtest::ProgramResult result =
        site.Check("DKIM_Domain=example.org\nDKIM_Selector=s1\nDKIM_KeyFile=" + key.keyFile + "\n" + kProduction +
                       Smtp(server.Port()),
                   {"--send-to", "bob@y.org"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_EQ(server.MessageCount(), 1) << result.output;
    const std::vector<std::string> mail = server.Summary(1, key.recordFile);
    for (const char* line : {"From=forms@example.org", "Subject=formgatectl check: a test mail", "dkim=True",
                             "mail_from=forms@example.org", "rcpt=bob@y.org"}) {
        EXPECT_NE(std::find(mail.begin(), mail.end(), line), mail.end()) << line;
    }
    const std::string content = server.Content(1);
    EXPECT_NE(content.find("\r\nDate: "), std::string::npos);
    EXPECT_NE(content.find("@example.org>\r\n"), std::string::npos) << "the Message-ID of the site";
}

// With Sendmail set formgate never speaks SMTP: check judges the program for the web server's
// user and, with --send-to, hands it the test mail.
TEST(CheckTruths, SendmailIsTheMailPathWhenSet) {
    if (!AsRoot()) GTEST_SKIP() << "a program the web server's user cannot change needs another owner";
    RefusingPort smtp;
    CheckSite site;
    const std::string program = site.Path("bin/sendmail");
    fs::create_directories(site.Path("bin"));
    chmod(site.Path("bin").c_str(), 0755);
    fgtest::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + site.Path("args") + "\ncat > " + site.Path("mail") +
                                   "\n");
    chmod(program.c_str(), 0755);
    fgtest::WriteFile(site.Path("plain"), "#!/bin/sh\n");
    chmod(site.Path("plain").c_str(), 0644);
    const struct {
        const char* name;
        std::string sendmail;
        std::string result;
    } refused[] = {
        {"a relative path", "sendmail", "not an absolute path"},
        {"a missing program", site.Path("bin/nothing"), "it does not exist"},
        {"a directory", site.Path("bin"), "not a regular file"},
        {"not executable", site.Path("plain"), "the web server's user nobody cannot execute it"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const fgtest::ProgramResult result =
            site.Check("Sendmail=" + c.sendmail + "\n" + kProduction + Smtp(smtp.Port()), {"--send-to", "bob@y.org"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_TRUE(Has(result, "Result: FAILED at step \"Sendmail program\": " + c.result)) << result.output;
        EXPECT_FALSE(Has(result, "connect")) << "no SMTP step is tried\n" << result.output;
    }
    chmod(site.Path("bin").c_str(), 0777);
    // Root starts no program another user can change; run as the web server's user, the check
    // says why the program will not do.
    const std::string writableSendmail = "Sendmail=" + program + "\n" + kProduction + Smtp(smtp.Port());
    const fgtest::ProgramResult asRoot = site.Check(writableSendmail, {"--send-to", "bob@y.org"});
    const fgtest::ProgramResult writable =
        site.Check(writableSendmail, {"--send-to", "bob@y.org"}, "", {"--user", WebUser()});
    chmod(site.Path("bin").c_str(), 0755);
    EXPECT_EQ(asRoot.exitStatus, 1);
    EXPECT_TRUE(asRoot.errors.starts_with("formgatectl check: refusing to run as root: the Sendmail program " +
                                          program + " can be changed by others than root: " + site.Path("bin") +
                                          " is writable by everyone (mode 0777).\n"))
        << asRoot.errors;
    EXPECT_TRUE(Has(writable, "the web server's user nobody can write " + site.Path("bin") +
                                  ", so it could change the program that runs for every mail"))
        << writable.output;
    EXPECT_FALSE(fs::exists(site.Path("args"))) << "a program others can change is never run";

    const fgtest::ProgramResult probe = site.Check("Sendmail=" + program + "\n" + kProduction + Smtp(smtp.Port()));
    EXPECT_EQ(probe.exitStatus, 0) << probe.output;
    EXPECT_TRUE(Has(probe, "Mail path: the Sendmail program " + program + " takes every mail")) << probe.output;
    EXPECT_FALSE(fs::exists(site.Path("args"))) << "without --send-to nothing is handed over";

    const fgtest::ProgramResult sent = site.Check("Sendmail=" + program + "\n" + kProduction + Smtp(smtp.Port()),
                                                  {"--send-to", "bob@y.org"});
    EXPECT_EQ(sent.exitStatus, 0) << sent.output;
    EXPECT_TRUE(Has(sent, "the Sendmail program took the test mail to bob@y.org")) << sent.output;
    EXPECT_EQ(fgtest::ReadFile(site.Path("args")), "-i\n-f\nforms@example.org\n--\nbob@y.org\n");
    const std::string mail = fgtest::ReadFile(site.Path("mail"));
    for (const char* line : {"\nDate: ", "\nMessage-ID: <", "From: forms@example.org\n",
                             "\nSubject: formgatectl check: a test mail\n"}) {
        EXPECT_NE(mail.find(line), std::string::npos) << line << "\n" << mail;
    }
}

}  // namespace
