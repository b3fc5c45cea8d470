// formgatectl check as a site owner runs it, against the mail servers of the submission tests:
// its exit status, the step it names, and that a working path with --send-to delivers a mail.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <unistd.h>

#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs formgatectl check as a separate program in a temporary site directory and compares its exit
// status and output, and what the mail server recorded, with what is expected. A test starts its
// server first, because the port goes into the settings that RunCheck writes to QUILPT.ini before
// it launches the program. The user and password here feed both sides, the server's options and
// the site's files, so a login succeeds unless a case changes one of them.
constexpr const char* kUser = "site@y.org";
constexpr const char* kPassword = "correct horse battery";

// The stem picks the certificate and key pair the server presents, so a case can swap the identity
// and keep the login. The modes are added after the login options.
std::vector<std::string> TlsServer(const std::string& stem, std::vector<std::string> modes) {
    std::vector<std::string> options = {"--cert", TestCertificate(stem + ".pem"), "--key", TestCertificate(stem + ".key"),
                                        "--user", kUser, "--password", kPassword};
    options.insert(options.end(), modes.begin(), modes.end());
    return options;
}

std::string CurrentUser() {
    const passwd* user = getpwuid(geteuid());
    return user != nullptr ? user->pw_name : std::to_string(geteuid());
}

// A site directory with QUILPT.ini (the settings first: the first of two equal keys counts),
// a private password file and a wrong one; formgatectl runs there with the given arguments.
struct CheckRun {
    fgtest::ProgramResult result;
    std::string ini;
};

CheckRun RunCheck(const fgtest::TempDir& site, const std::string& settings, std::vector<std::string> more = {}) {
    std::string password = site / "password";
    fgtest::WriteFile(password, std::string(kPassword) + "\n");
    fgtest::WriteFile(site / "wrong-password", "wrong\n");
    chmod(password.c_str(), 0600);
    chmod((site / "wrong-password").c_str(), 0600);
    std::string ini = site / "QUILPT.ini";
    std::string own = settings;
    for (std::size_t at; (at = own.find("%SITE%")) != std::string::npos;) own.replace(at, 6, site.Path());
    fgtest::WriteFile(ini, "[Quillpost]\n" + own + "TEMP=" + site.Path() + "\nLOGFILE=" + (site / "formgate.log") +
                               "\nSMTP_User=" + kUser + "\nSMTP_PasswordFile=" + password +
                               "\nCAFile=" + TestCertificate("ca.pem") + "\n");
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    // The site's files are the test's own, as a site's are its web server user's.
    run.arguments = {"check", "--ini", ini, "--web-user", CurrentUser()};
    run.arguments.insert(run.arguments.end(), more.begin(), more.end());
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = site.Path();
    return {fgtest::RunProgram(run), ini};
}

struct CheckCase {
    const char* title;
    // Empty options start a server without a certificate or a login.
    std::vector<std::string> serverOptions;
    std::string settings;  // %PORT% stands for the server's port
    int exitStatus;
    // Each text must occur somewhere in the standard output; their order is not checked.
    std::vector<std::string> output;
};

// Replaces each %PORT%, six characters long, with the port's digits. Text without the placeholder
// comes back unchanged, as in the case that uses the refusing port.
std::string WithPort(std::string text, int port) {
    for (std::size_t at; (at = text.find("%PORT%")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
    return text;
}

TEST(FormgatectlCheck, NamesTheStepThatFails) {
    // Its port is written into the settings of one case, so it has to exist before the table and
    // stay alive until the loop is done.
    RefusingPort refusing;
    // The cases with status 0 look for details of the session and the closing verdict, those with
    // status 1 for the failing step and its reason. The plain relay case leaves SMTP_User empty,
    // which wins over the user RunCheck adds, and so the output must also report the key as given
    // twice.
    const CheckCase cases[] = {
        {"STARTTLS and a login", TlsServer("server", {"--require-starttls"}),
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\n", 0,
         {"resolution         localhost -> 127.0.0.1\n", "EHLO capabilities: ", "STARTTLS",
          "TLS: TLSv1.3", "certificate subject [CN = localhost], issuer [CN = Formgate Test CA], valid until ",
          "names localhost", "login              Logged in as [site@y.org]\n", "Result: the mail path works.\n"}},
        {"a server with AUTH LOGIN only", TlsServer("server", {"--login-only"}),
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\n", 0,
         {"AUTH LOGIN, HELP\n", "login              Logged in as [site@y.org]\n", "Result: the mail path works.\n"}},
        {"implicit TLS", TlsServer("server", {"--implicit-tls"}), "SMTP=localhost:%PORT%\nSMTP_Security=tls\n", 0,
         {"TLS                TLS: TLSv1.3", "Result: the mail path works.\n"}},
        {"an IPv6 server", TlsServer("server", {"--require-starttls", "--host", "::1"}),
         "SMTP=[::1]:%PORT%\nSMTP_Security=starttls\n", 0,
         {"resolution         ::1 -> ::1\n", "names ::1", "Result: the mail path works.\n"}},
        {"a certificate from another CA", TlsServer("otherca-server", {"--require-starttls"}),
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\n", 1,
         {"Result: FAILED at step \"STARTTLS and TLS\":\n", "does not verify: unable to get local issuer certificate"}},
        {"a certificate for another name", TlsServer("othername", {"--require-starttls"}),
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\n", 1,
         {"Result: FAILED at step \"STARTTLS and TLS\":\n", "names another host than localhost"}},
        {"STARTTLS not offered", {"--user", kUser, "--password", kPassword},
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\n", 1,
         {"Result: FAILED at step \"STARTTLS and TLS\":\n", "offers no STARTTLS"}},
        {"a wrong password", TlsServer("server", {"--require-starttls"}),
         "SMTP=localhost:%PORT%\nSMTP_Security=starttls\nSMTP_PasswordFile=%SITE%/wrong-password\n", 1,
         {"Result: FAILED at step \"login\":\n", "refused the login of user [site@y.org]: 535 "}},
        {"a missing password file", {}, "SMTP=localhost:%PORT%\nSMTP_PasswordFile=/nonexistent/password\n", 1,
         {"Result: FAILED at step \"password file\":\n",
          "Password file (/nonexistent/password) cannot be read: No such file or directory\n"}},
        {"nothing listening", {}, "SMTP=127.0.0.1:" + std::to_string(refusing.Port()) + "\n", 1,
         {"Result: FAILED at step \"connect\":\n", "-- ERROR 111\n"}},
        {"a plain relay on loopback, with a typo", {}, "SMTP=127.0.0.1:%PORT%\nSMTP_User=\nReferer=x.org\n", 0,
         {"  SMTP               = 127.0.0.1:", "  Referers           =  (not set: the default)\n",
          "  UNKNOWN KEY Referer = x.org: formgate ignores it (did you mean Referers?)\n",
          "  SMTP_User is given again; formgate uses the first one.\n", "greeting and HELO  ok\n",
          "Result: the mail path works.\n"}},
        {"an unknown host", {}, "SMTP=bad..host\n", 1,
         {"Result: FAILED at step \"resolution\":\n", "Server name (bad..host) could not be resolved.\n"}},
    };
    for (const CheckCase& c : cases) {
        // Each case gets its own server and site, so the message count below starts at zero and no
        // file is left from the case before.
        RealSmtpServer server(c.serverOptions);
        fgtest::TempDir site;
        // The port is filled in only here, because it is not known until the server of this case
        // runs.
        CheckRun run = RunCheck(site, WithPort(c.settings, server.Port()));
        EXPECT_EQ(run.result.exitStatus, c.exitStatus) << c.title << "\n" << run.result.output << run.result.errors;
        for (const std::string& text : c.output) {
            EXPECT_NE(run.result.output.find(text), std::string::npos) << c.title << ": no '" << text << "'\n"
                                                                       << run.result.output;
        }
        // The password must not show up in the output, whether the login worked, failed or never
        // took place.
        EXPECT_EQ(run.result.output.find(kPassword), std::string::npos) << c.title;
        EXPECT_EQ(server.MessageCount(), 0) << c.title << ": check without --send-to sends no mail";
    }
}

TEST(FormgatectlCheck, SaysHowMailLeavesAndWhetherAQueueServiceHoldsTheSpool) {
    RealSmtpServer server;
    struct Case {
        const char* title;
        std::string settings;
        std::vector<std::string> output;
        bool queueWarning;
    } cases[] = {
        {"the default", "", {"  mode               direct: each mail is sent during the request\n"}, false},
        {"a spool", "SpoolDir=%SITE%/spool\n",
         {"direct: each mail is sent during the request (after it is spooled)\n", "queue service      not running\n"},
         false},
        {"queued", "SpoolDir=%SITE%/spool\nDelivery=queue\n",
         {"  mode               queue: each mail is only spooled in ", "queue service      not running\n"}, true},
        {"queued without a spool", "Delivery=queue\n",
         {"  WARNING: Delivery=queue needs SpoolDir, which is not set; the mail is sent directly.\n"}, false},
    };
    for (const Case& c : cases) {
        fgtest::TempDir site;
        std::filesystem::create_directory(site / "spool");
        chmod((site / "spool").c_str(), 0700);
        CheckRun run = RunCheck(site, "SMTP=127.0.0.1:" + std::to_string(server.Port()) + "\nSMTP_User=\n" + c.settings);
        EXPECT_EQ(run.result.exitStatus, 0) << c.title << "\n" << run.result.output;
        for (const std::string& text : c.output) {
            EXPECT_NE(run.result.output.find(text), std::string::npos) << c.title << ": no '" << text << "'\n"
                                                                       << run.result.output;
        }
        EXPECT_EQ(run.result.output.find("WARNING: no queue service holds the spool") != std::string::npos,
                  c.queueWarning)
            << c.title << "\n" << run.result.output;
    }
}

// The scripted reply to STARTTLS carries a second line in clear text behind the 220. A client that
// kept that line in its buffer would later take it for a reply from inside the encrypted session,
// so the check has to stop before the handshake and name the cause.
TEST(FormgatectlCheck, AReplyInjectedAfterStartTlsIsNamed) {
    ScriptedSmtpServer server("220 ready\r\n", {{"EHLO", "250-scripted\r\n250 STARTTLS\r\n"},
                                                {"STARTTLS", "220 go ahead\r\n250 injected\r\n"}});
    fgtest::TempDir site;
    CheckRun run = RunCheck(site, "SMTP=127.0.0.1:" + std::to_string(server.Port()) + "\nSMTP_Security=starttls\n");
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_NE(run.result.output.find("Result: FAILED at step \"STARTTLS and TLS\":\n"), std::string::npos)
        << run.result.output;
    EXPECT_NE(run.result.output.find("(reply injection)"), std::string::npos) << run.result.output;
    EXPECT_EQ(server.Commands().size(), 2u) << "EHLO and STARTTLS, nothing after";
}

TEST(FormgatectlCheck, FindsTheIniAsFormgateWould) {
    RealSmtpServer server;
    fgtest::TempDir site;
    // The name differs in case from QUILPT.ini and no --ini is given, so the file has to be found
    // by a search that ignores case, here in the working directory.
    fgtest::WriteFile(site / "quilpt.INI", "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(server.Port()) + "\n");
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"check"};
    run.environment = {"PATH=/usr/bin:/bin"};
    run.workingDirectory = site.Path();
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    EXPECT_NE(result.output.find("Initialisation file: " + (site / "quilpt.INI") + "\n  (searched as formgate in " +
                                 std::string(FG_BIN_DIR) + " would: its directory, the current directory, /etc, PATH)\n"),
              std::string::npos)
        << result.output;
    // Seeing the setting's value shows that the file was read and not just named.
    EXPECT_NE(result.output.find("  SMTP               = 127.0.0.1:"), std::string::npos) << result.output;
}

TEST(FormgatectlCheck, SendToDeliversATestMail) {
    RealSmtpServer server(TlsServer("server", {"--require-starttls"}));
    fgtest::TempDir site;
    CheckRun run = RunCheck(site, "SMTP=localhost:" + std::to_string(server.Port()) + "\nSMTP_Security=starttls\n",
                            {"--send-to", "bob@y.org"});
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
    EXPECT_NE(run.result.output.find("test mail          ok\n"), std::string::npos) << run.result.output;
    // The record is read next, and records count from 1, so the test stops here if no mail
    // arrived.
    ASSERT_EQ(server.MessageCount(), 1);
    EXPECT_NE(server.Record(1).find("\"rcpt_tos\": [\"bob@y.org\"]"), std::string::npos) << server.Record(1);
    // The mail must have gone through the logged-in session, not through one without a login.
    EXPECT_NE(server.Record(1).find("\"login\": \"site@y.org\""), std::string::npos);
}

TEST(FormgatectlCheck, FilesFormgateCannotWriteFailTheCheck) {
    RealSmtpServer server;
    fgtest::TempDir site;
    // This TEMP stands before the one RunCheck adds and therefore counts. The empty user suits a
    // server without a login.
    CheckRun run = RunCheck(site, "SMTP=127.0.0.1:" + std::to_string(server.Port()) +
                                      "\nSMTP_User=\nTEMP=/nonexistent/temp\n");
    EXPECT_EQ(run.result.exitStatus, 1) << run.result.output;
    EXPECT_NE(run.result.output.find("TEMP                 /nonexistent/temp: NOT writable"), std::string::npos)
        << run.result.output;
    // The verdict on the mail path and the one on the files are separate: both lines appear, and
    // the failure of the files alone makes the status 1.
    EXPECT_NE(run.result.output.find("Result: the mail path works.\n"), std::string::npos) << run.result.output;
    EXPECT_NE(run.result.output.find("Result: FAILED at step \"files\""), std::string::npos) << run.result.output;
}

// The sections beside [Quillpost]: every form with the directives it sets and the value each
// per-form key takes there (and from where), the keys and sections formgate ignores with a guess,
// and --form for one form.
TEST(FormgatectlCheck, ListsTheFormSectionsAndFlagsWhatFormgateIgnores) {
    RealSmtpServer server;
    fgtest::TempDir site;
    const std::string ini = site / "QUILPT.ini";
    fgtest::WriteFile(ini, "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(server.Port()) + "\nTEMP=" + site.Path() +
                               "\nLOGFILE=NUL\nHoneypot=website\n"
                               "[Recipients]\nsales=sales@y.org, lead@y.org\nSALES=other@y.org\n"
                               "[Form contact]\nRECIPIENT=sales\nSubjet=Hello\nMailFrom=forms@y.org\nSMTP=elsewhere\n"
                               "MaxUploads=2\nSORTORDER=name\n"
                               "[Form order]\nDISABLE_MAIL=\n"
                               "[Form CONTACT]\nRECIPIENT=x@y.org\n"
                               "[Recipent]\n[From order]\n[Form]\n");
    const auto check = [&](std::vector<std::string> more) {
        fgtest::ProgramRun run;
        run.program = fgtest::BinPath("formgatectl");
        run.arguments = {"check", "--ini", ini};
        run.arguments.insert(run.arguments.end(), more.begin(), more.end());
        run.environment = {"PATH=/usr/bin:/bin"};
        run.workingDirectory = site.Path();
        return fgtest::RunProgram(run);
    };
    const std::string contact =
        "  [Form contact]\n"
        "    RECIPIENT          = sales\n"
        "    SORTORDER          = name\n"
        "    MailFrom           = forms@y.org\n"
        "    MailFromName       =  (not set: the default)\n"
        "    Charset            = utf-8 (not set: the default)\n"
        "    Honeypot           = website (from [Quillpost])\n"
        "    RateLimit          =  (not set: the default)\n"
        "    MaxRecipients      = 0 (not set: the default)\n"
        "    CaptchaVerifyURL   =  (not set: the default)\n"
        "    CaptchaSecretFile  =  (not set: the default)\n"
        "    CaptchaField       =  (not set: the default)\n"
        "    AllowedRedirects   =  (not set: the default)\n"
        "    MaxUploadBytes     = 10485760 (not set: the default)\n"
        "    MaxUploads         = 2\n"
        "    UploadTypes        =  (not set: the default)\n"
        "    Webhook            =  (not set: the default)\n"
        "    WebhookFormat      = json (not set: the default)\n"
        "    WebhookSecretFile  =  (not set: the default)\n"
        "    Store              =  (not set: the default)\n"
        "    StorePasswordFile  =  (not set: the default)\n"
        "    StoreSpam          = off (not set: the default)\n"
        "    UNKNOWN KEY Subjet = Hello: formgate ignores it (did you mean SUBJECT?)\n"
        "    SMTP = elsewhere: not a setting of a form; formgate ignores it here (it belongs in [Quillpost])\n";

    const fgtest::ProgramResult all = check({});
    EXPECT_EQ(all.exitStatus, 0) << all.output;
    for (const std::string& text : {
             std::string("  RecipientsOnlyAliases = off (not set: the default)\n"),
             std::string("Recipient aliases of [Recipients] (RECIPIENT may name one instead of its addresses):\n"
                         "  sales              = sales@y.org, lead@y.org\n"
                         "  SALES is given again; formgate uses the first one.\n"),
             "Form sections (FORM=NAME picks [Form NAME]; its values beat the page's and [Quillpost]'s):\n" + contact +
                 "  [Form order]\n    DISABLE_MAIL       = \n    MailFrom           =  (not set: the default)\n",
             std::string("Sections formgate ignores:\n"
                         "  [Form CONTACT] is given again; formgate uses the first one.\n"
                         "  UNKNOWN SECTION [Recipent]: formgate ignores it (did you mean [Recipients]?)\n"
                         "  UNKNOWN SECTION [From order]: formgate ignores it (did you mean [Form order]?)\n"
                         "  UNKNOWN SECTION [Form]: formgate ignores it (a form's section names it: [Form NAME])\n"
                         "Files, as user "),
         }) {
        EXPECT_NE(all.output.find(text), std::string::npos) << "no '" << text << "' in\n" << all.output;
    }

    const fgtest::ProgramResult one = check({"--form", "Contact"});
    EXPECT_EQ(one.exitStatus, 0) << one.output;
    EXPECT_NE(one.output.find("Form section (FORM=contact picks it):\n" + contact + "Files, as user "), std::string::npos)
        << one.output;
    EXPECT_EQ(one.output.find("[Form order]"), std::string::npos) << one.output;
    EXPECT_EQ(one.output.find("Recipient aliases"), std::string::npos) << one.output;

    const fgtest::ProgramResult missing = check({"--form", "kontakt"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_TRUE(missing.output.ends_with(
        "Result: FAILED at step \"form\": there is no section [Form kontakt]; its forms are contact, order.\n"))
        << missing.output;
    EXPECT_EQ(server.MessageCount(), 0);
}

}  // namespace

// A chat service's webhook URL carries its secret token in the path: check shows scheme and host only.
TEST(FormgatectlCheck, ShowsAWebhookByItsHostOnly) {
    RealSmtpServer server;
    fgtest::TempDir site;
    CheckRun run = RunCheck(site, "SMTP=127.0.0.1:" + std::to_string(server.Port()) +
                                      "\nWebhook=https://hooks.example.com/services/T0/B0/TOKEN-IN-PATH "
                                      "https://user:PASSWORD-IN-URL@chat.example.org:8443/api/TOKEN-TWO?key=QUERY-TOKEN\n"
                                      "[Form contact]\nWebhook=https://hooks.example.com/services/T1/FORM-TOKEN\n"
                                      "[Quillpost]\n");
    const std::string& output = run.result.output;
    EXPECT_NE(output.find("Webhook            = https://hooks.example.com/... https://chat.example.org:8443/...\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Webhook            = https://hooks.example.com/...\n"), std::string::npos) << output;
    for (const char* secret : {"TOKEN-IN-PATH", "PASSWORD-IN-URL", "TOKEN-TWO", "QUERY-TOKEN", "FORM-TOKEN"}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " shown in:\n" << output;
    }
}
