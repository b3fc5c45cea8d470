// Submission to a provider through the whole formgate program, against Debian's aiosmtpd with
// STARTTLS, implicit TLS and a required login, with certificates the test makes: what arrives,
// what the log says, and that a failed check sends neither the message nor the password.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/esmtp_opening.h"
#include "formgate/mail/smtp/server_connect.h"
#include "formgate/mail/smtp/server_connection.h"
#include "formgate/mail/smtp/smtp_login.h"
#include "formgate/mail/smtp/smtp_reply.h"
#include "formgate/mail/smtp/socket_connection.h"
#include "formgate/mail/message/worker_exit.h"
#include "tests/mail/form_site.h"
#include "tests/mail/hanging_port.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/memory_connection.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"

namespace {

// User and password are given both to the server's options and to the site's settings, so a
// delivered case shows that the two ends agree. A case for a wrong password changes only the
// site's side.
constexpr const char* kUser = "site@y.org";
constexpr const char* kPassword = "correct horse battery";

// There is one recipient, so a successful post gives exactly one message at the server.
const std::vector<std::pair<std::string, std::string>> kForm = {
    {"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"}, {"NAME", "Ann"}};

// The stem selects a certificate and its key together: "server" fits localhost, "othername" and
// "cnonly" fail the name check, and "otherca-server" fails the issuer check.
std::vector<std::string> ServerWithCertificate(const std::string& stem, std::vector<std::string> more) {
    std::vector<std::string> options = {"--cert", TestCertificate(stem + ".pem"), "--key", TestCertificate(stem + ".key")};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// The login options are added behind those given. With an empty list the server has a login but no
// certificate, so it offers no STARTTLS, which the case for a missing STARTTLS relies on.
std::vector<std::string> WithLogin(std::vector<std::string> options) {
    options.insert(options.end(), {"--user", kUser, "--password", kPassword});
    return options;
}

// The settings of a site that logs in; its password file is private unless `mode` says otherwise.
std::string LoginSettings(const fgtest::TempDir& dir, const std::string& security, const std::string& password,
                          mode_t mode = 0600) {
    std::string file = dir / "smtp-password";
    // The file ends with a line feed that is not part of the password; the login would fail if it
    // were sent along.
    fgtest::WriteFile(file, password + "\n");
    // chmod sets the mode exactly, whatever the umask made of it when the file was written.
    chmod(file.c_str(), mode);
    // CAFile names the test CA as the issuer to trust, so a certificate from the other CA fails
    // even though its subject is localhost.
    return "SMTP_Security=" + security + "\nSMTP_User=" + kUser + "\nSMTP_PasswordFile=" + file +
           "\nCAFile=" + TestCertificate("ca.pem") + "\n";
}

// A row describes the server by its options and the site by host, security mode and password. Rows
// with delivered true are checked at the server's record, the others by the output, the log and
// the server's list of logins.
struct SubmissionCase {
    const char* title;
    std::vector<std::string> serverOptions;
    std::string host;  // "localhost", "127.0.0.1" or "[::1]"
    std::string security;
    std::string password;
    bool delivered;
    std::vector<std::string> logEntries;
    // Read only where nothing is delivered. It separates a login the server refused, as with the
    // wrong password, from a run that stopped before the password was used.
    bool loginTried = true;  // false: a check failed before the login
};

TEST(Submission, TlsAndLoginCasesAgainstARealServer) {
    const SubmissionCase cases[] = {
        {"STARTTLS and AUTH PLAIN", WithLogin(ServerWithCertificate("server", {"--require-starttls"})), "localhost",
         "starttls", kPassword, true,
         {"Sending: EHLO ", "Sending: STARTTLS\n", "TLSv1.3", "certificate of [CN = localhost] issued by [CN = Formgate Test CA]",
          "Sending: AUTH PLAIN ****\n", "Logged in as [site@y.org].\n"}},
        {"a server that offers only AUTH LOGIN", WithLogin(ServerWithCertificate("server", {"--login-only"})), "localhost",
         "starttls", kPassword, true,
         {"Sending: AUTH LOGIN\n", "Sending: **** (password)\n", "Logged in as [site@y.org].\n"}},
        {"implicit TLS", WithLogin(ServerWithCertificate("server", {"--implicit-tls"})), "localhost", "tls", kPassword,
         true, {"Logged in as [site@y.org].\n"}},
        {"an IPv6 server", WithLogin(ServerWithCertificate("server", {"--host", "::1", "--require-starttls"})), "[::1]",
         "starttls", kPassword, true, {"Connecting to Mail Server (::1)...\n", "Logged in as [site@y.org].\n"}},
        {"a login to a loopback server without TLS", WithLogin({}), "127.0.0.1", "none", kPassword, true,
         {"Sending: AUTH PLAIN ****\n"}},
        {"a wrong password", WithLogin(ServerWithCertificate("server", {"--require-starttls"})), "localhost", "starttls",
         "wrong password", false, {"Mail server (localhost) refused the login of user [site@y.org]: 535 "}},
        {"a certificate from another CA", WithLogin(ServerWithCertificate("otherca-server", {"--require-starttls"})),
         "localhost", "starttls", kPassword, false,
         {"Certificate of the mail server (localhost) does not verify: unable to get local issuer certificate "
          "(subject [CN = localhost], issuer [CN = Another Test CA]).\n"},
         false},
        {"a certificate for another name", WithLogin(ServerWithCertificate("othername", {"--require-starttls"})),
         "localhost", "starttls", kPassword, false,
         {"Certificate of the mail server names another host than localhost (subject [CN = other.test]).\n"}, false},
        // A name counts only from subjectAltName: one standing only in the subject's CN is no name.
        {"a certificate naming the host only in its CN", WithLogin(ServerWithCertificate("cnonly", {"--require-starttls"})),
         "localhost", "starttls", kPassword, false,
         {"Certificate of the mail server names another host than localhost (subject [CN = localhost]).\n"}, false},
        {"a certificate for another address", WithLogin(ServerWithCertificate("othername", {"--implicit-tls"})),
         "127.0.0.1", "tls", kPassword, false, {"Certificate of the mail server names another host than 127.0.0.1"}, false},
        {"STARTTLS not offered", WithLogin({}), "localhost", "starttls", kPassword, false,
         {"Mail server (localhost) offers no STARTTLS, which SMTP_Security=starttls requires; nothing was sent.\n"},
         false},
        {"an unknown security mode", WithLogin({}), "localhost", "ssl", kPassword, false,
         {"SMTP_Security (ssl) is none of none, starttls and tls; nothing was sent.\n"}, false},
    };
    for (const SubmissionCase& c : cases) {
        // The server comes first because its port goes into the site's settings. The directory
        // with the password file is declared before the site, so it outlives it.
        RealSmtpServer server(c.serverOptions);
        fgtest::TempDir secrets;
        FormSite site(c.host + ":" + std::to_string(server.Port()), LoginSettings(secrets, c.security, c.password));
        fgtest::ProgramResult result = site.Post(kForm);
        std::string log = site.Log();
        // The record read further down exists only if a message arrived, so a wrong count ends the
        // whole test here, not just this case.
        ASSERT_EQ(server.MessageCount(), c.delivered ? 1 : 0) << c.title << "\n" << log;
        for (const std::string& entry : c.logEntries) {
            EXPECT_NE(log.find(entry), std::string::npos) << c.title << ": no '" << entry << "'\n" << log;
        }
        EXPECT_EQ(log.find(c.password), std::string::npos) << c.title << ": the password is in the log";
        // The text is the start of the Base64 of kPassword, and it depends on alignment. AUTH
        // LOGIN encodes the password by itself. AUTH PLAIN puts a zero byte, the user and another
        // zero byte in front: 1 + 10 + 1 = 12 bytes, a multiple of three, so the same characters
        // would appear there. A user name of another length, or another password, needs another
        // text here.
        EXPECT_EQ(log.find("Y29ycmVjdC"), std::string::npos) << c.title << ": the password's Base64 is in the log";
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
        if (c.delivered) {
            EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << c.title;
            bool tls = c.security != "none";
            EXPECT_NE(server.Record(1).find(tls ? "\"tls\": true" : "\"tls\": false"), std::string::npos) << c.title;
            EXPECT_NE(server.Record(1).find("\"login\": \"site@y.org\""), std::string::npos) << c.title;
            // A name goes out as SNI, an address never does (the last handshake is formgate's; an
            // implicit-TLS server tries its own first).
            std::string names = "\n" + server.ServerNames();
            if (tls) {
                // The line feed put in front of the list lets the first entry match as a whole
                // line too. "None" is the entry for a handshake without a server name, as expected
                // for [::1].
                EXPECT_TRUE(names.ends_with(c.host == "localhost" ? "\nlocalhost\n" : "\nNone\n")) << c.title << ": " << names;
            }
        } else {
            EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << c.title << result.output;
            // The log shows what the client tried and the next check what the server received.
            // Both have to agree with loginTried; "Sending: AUTH" covers PLAIN and LOGIN alike.
            EXPECT_EQ(log.find("Sending: AUTH") != std::string::npos, c.loginTried) << c.title;
            EXPECT_EQ(server.Logins() != "", c.loginTried) << c.title;
        }
    }
}

TEST(Submission, WrongPasswordIsTriedOnceInsideTls) {
    RealSmtpServer server(WithLogin(ServerWithCertificate("server", {"--require-starttls"})));
    fgtest::TempDir secrets;
    FormSite site("localhost:" + std::to_string(server.Port()), LoginSettings(secrets, "starttls", "wrong password"));
    site.Post(kForm);
    std::string logins = server.Logins();
    EXPECT_NE(logins.find("\"tls\": true"), std::string::npos) << logins;
    EXPECT_EQ(logins.find("\"tls\": false"), std::string::npos) << logins;
    // The second search starts one character behind the first hit, so it finds only a further
    // login record. A refused password must not be tried again, nor with another mechanism.
    EXPECT_EQ(logins.find("\"password\"", logins.find("\"password\"") + 1), std::string::npos) << "one attempt";
}

TEST(Submission, APasswordFileOthersMayReadIsRefusedBeforeConnecting) {
    RealSmtpServer server(WithLogin(ServerWithCertificate("server", {"--require-starttls"})));
    fgtest::TempDir secrets;
    // Only the mode differs from the delivered STARTTLS case, so the refusal can come from nothing
    // else. In 0644 it is the read bit for others that counts, which the log entry says to remove
    // with o-r.
    FormSite site("localhost:" + std::to_string(server.Port()), LoginSettings(secrets, "starttls", kPassword, 0644));
    fgtest::ProgramResult result = site.Post(kForm);
    std::string log = site.Log();
    EXPECT_NE(log.find("may be read by others (mode 644); not used: chmod o-r it.\n"), std::string::npos) << log;
    // The password file is checked before the connection is opened, so a site with a wrong mode
    // does not even contact its server.
    EXPECT_EQ(log.find("Connecting to Mail Server"), std::string::npos) << log;
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos);
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_EQ(server.Logins(), "");
}

// A server (or someone on the way) that sends a reply right behind its 220 to STARTTLS: the
// client would read it as if it came inside TLS. The send stops before the handshake.
TEST(Submission, AReplyInjectedAfterTheStartTlsAnswerStopsTheSend) {
    // The rule for STARTTLS sends two replies at once, both in plain text. The second would
    // otherwise wait in the client's input and be taken for the answer to its first command inside
    // TLS.
    ScriptedSmtpServer server("220 ready\r\n", {{"EHLO", "250-scripted\r\n250 STARTTLS\r\n"},
                                                {"STARTTLS", "220 go ahead\r\n250 injected\r\n"}});
    fgtest::TempDir secrets;
    FormSite site("127.0.0.1:" + std::to_string(server.Port()), LoginSettings(secrets, "starttls", kPassword));
    fgtest::ProgramResult result = site.Post(kForm);
    std::string log = site.Log();
    EXPECT_NE(log.find("Mail server (127.0.0.1) sent more than its reply to STARTTLS (reply injection); connection "
                       "dropped.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos);
    std::vector<std::string> commands = server.Commands();
    // The count is asserted first because the two lines below index into the list. Exactly two
    // commands also means that no QUIT and no second EHLO followed.
    ASSERT_EQ(commands.size(), 2u) << "nothing after STARTTLS";
    EXPECT_TRUE(commands[0].starts_with("EHLO "));
    EXPECT_EQ(commands[1], "STARTTLS");
    EXPECT_TRUE(server.Data().empty());
}

TEST(Submission, WithoutTheNewSettingsTheConversationSaysHelo) {
    ScriptedSmtpServer server;
    // Only HeloName is set. Without a security mode or a user nothing needs the extensions, so the
    // conversation opens with HELO and not EHLO.
    FormSite site("127.0.0.1:" + std::to_string(server.Port()), "HeloName=forms.example.org\n");
    site.Post(kForm);
    std::vector<std::string> commands = server.Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0], "HELO forms.example.org");
}

// The opening after the greeting, against a scripted server reached on loopback but taken for
// the address the case names.
TEST(OpenSubmission, RefusalsBeforeTheLoginAndTheHeloFallback) {
    // A code of 0 means that OpenSubmission returned without WorkerExit. The commands are compared
    // as a whole list, so a refusal also proves that nothing was sent after EHLO, the password
    // least of all.
    struct Case {
        const char* title;
        std::vector<ServerRule> rules;
        SmtpSecurity security;
        std::string user;
        const char* address;  // the server's address as the opening sees it
        int code;
        std::string logEntry;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"a login without TLS to a host elsewhere", {{"EHLO", "250-x\r\n250 AUTH PLAIN LOGIN\r\n"}}, SmtpSecurity::kNone,
         kUser, "192.0.2.7", kWorkerFailed,
         "Login to the mail server (mail.example.org) refused: without TLS the password would go out readable; set "
         "SMTP_Security=starttls or tls.\n",
         {"EHLO forms.example.org"}},
        {"no mechanism the client knows", {{"EHLO", "250-x\r\n250 AUTH CRAM-MD5\r\n"}}, SmtpSecurity::kNone, kUser,
         "127.0.0.1", kWorkerFailed,
         "Mail server (mail.example.org) offers neither AUTH PLAIN nor AUTH LOGIN for the login of user [site@y.org].\n",
         {"EHLO forms.example.org"}},
        {"EHLO refused before a login", {{"EHLO", "502 no\r\n"}}, SmtpSecurity::kNone, kUser, "127.0.0.1", kWorkerFailed,
         "Mail server (mail.example.org) refused EHLO, which STARTTLS and the login need.\n", {"EHLO forms.example.org"}},
        {"EHLO refused where nothing needs it: HELO", {{"EHLO", "502 no\r\n"}}, SmtpSecurity::kTls, "", "127.0.0.1", 0,
         "Sending: HELO forms.example.org\n", {"EHLO forms.example.org", "HELO forms.example.org"}},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server("220 ready\r\n", c.rules);
        MailTestJob t;
        t.job.heloName = "forms.example.org";
        // kTls in the last row works against this plain server because OpenSubmission makes no
        // handshake for it. The mode only means that TLS is taken to be in place already.
        t.job.security = c.security;
        t.job.smtpUser = c.user;
        platform::StopSignal stop;
        ServerConnection connection(stop, std::chrono::milliseconds(0));
        platform::IpAddress loopback;
        platform::IpAddress seen;
        // loopback is the address connected to, seen the one handed to the opening, so a host
        // elsewhere can be played without leaving the machine.
        ASSERT_TRUE(platform::ParseAddressLiteral("127.0.0.1", &loopback) && platform::ParseAddressLiteral(c.address, &seen));
        Password password(kPassword);
        int code = WorkerExitCodeOf([&] {
            ConnectToAddresses(t.job, connection.Plain(), "mail.example.org", server.Port(), {loopback},
                               std::chrono::milliseconds(25));
            // The greeting has to be read before the opening; otherwise its 220 would be taken for
            // the answer to EHLO and each later reply would be one step behind.
            ReadReply(t.job, connection.Current());
            OpenSubmission(t.job, connection, "mail.example.org", seen, password, t.job.heloName);
        });
        connection.Shutdown();
        EXPECT_EQ(code, c.code) << c.title << "\n" << t.Log();
        EXPECT_NE(t.Log().find(c.logEntry), std::string::npos) << c.title << "\n" << t.Log();
        EXPECT_EQ(server.Commands(), c.commands) << c.title;
    }
}

TEST(ServerAddresses, AnUnansweringFirstAddressLeavesTimeForTheNext) {
    RealSmtpServer server;
    // ConnectToAddresses takes one port for all addresses, so the hanging port on ::1 must have
    // the same number as the real server on 127.0.0.1. The assertion below ends the test if that
    // number could not be had.
    HangingPort hanging(server.Port());
    ASSERT_NE(hanging.Port(), 0);
    MailTestJob t;
    t.job.connectTimeLimit = 1;  // 41 polls of 25 ms: the first address gets half of them
    platform::StopSignal stop;
    // The step is not zero here because the greeting is really awaited at the end, and it may take
    // a moment to arrive.
    SocketConnection connection(stop, std::chrono::milliseconds(20));
    platform::IpAddress v6;
    platform::IpAddress v4;
    ASSERT_TRUE(platform::ParseAddressLiteral("::1", &v6) && platform::ParseAddressLiteral("127.0.0.1", &v4));
    auto start = std::chrono::steady_clock::now();
    int code = WorkerExitCodeOf([&] {
        // The return value is the address that answered, which must be the second one.
        EXPECT_EQ(ConnectToAddresses(t.job, connection, "twofold.test", server.Port(), {v6, v4},
                                     std::chrono::milliseconds(25)),
                  v4);
    });
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, 0) << t.Log();
    // Half of 41 polls is about 20, and 20 times 25 ms make 500 ms. The bound of 400 ms lies a
    // little below that and shows that the first address really had its share of the time.
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(3));  // polls, not clock time, are counted
    // ERROR 110 is ETIMEDOUT as Linux numbers it. The entry is written for an address that is
    // given up while another remains.
    EXPECT_NE(t.Log().find("Could not connect to ::1, port (" + std::to_string(server.Port()) +
                           ") -- ERROR 110; trying the next address.\n"),
              std::string::npos)
        << t.Log();
    EXPECT_EQ(ReadReply(t.job, connection), 1) << "the greeting of the second address";
}

TEST(ServerAddresses, LiteralsAreUsedAsTheyStandAndNamesResolve) {
    MailTestJob t;
    platform::IpAddress v6;
    ASSERT_TRUE(platform::ParseAddressLiteral("::1", &v6));
    // A literal gives exactly one address, the one written.
    EXPECT_EQ(ServerAddresses(t.job, "::1"), std::vector<platform::IpAddress>{v6});
    std::vector<platform::IpAddress> local = ServerAddresses(t.job, "localhost");
    ASSERT_FALSE(local.empty());
    EXPECT_TRUE(local.front().IsLoopback());
    // A name that does not resolve ends the worker; it does not come back as an empty list that
    // the caller would have to test for.
    EXPECT_EQ(WorkerExitCodeOf([&] { ServerAddresses(t.job, "bad..host"); }), kWorkerFailed);
}

}  // namespace
