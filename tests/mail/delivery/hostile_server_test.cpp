// The mail server's side, tried from outside: a hostile server's endless reply against a whole
// formgate run (bounded time and memory, the failure logged), and every kind of failed delivery
// as the spool's state and `formgatectl queue list` name it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/hanging_port.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/mail/test_certificates.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const FormFields kForm = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}};

struct EndlessCase {
    const char* title;
    std::string greeting;  // sent over and over
    const char* limit;     // what the log says the reply had more than
};

TEST(HostileServer, AnEndlessReplyEndsTheSendAtItsLimitWithBoundedMemory) {
    ScriptedSmtpServer normal;
    FormSite baselineSite(normal.Port());
    const long baseline = baselineSite.Post(kForm).peakMemoryKb;
    const EndlessCase cases[] = {
        {"endless short lines", "220-hi\r\n", "512 lines"},
        {"endless long lines", "220-" + std::string(2000, 'x') + "\r\n", "65536 bytes"},
        {"one endless line", "220-" + std::string(1000, 'x'), "65536 bytes"},
    };
    for (const EndlessCase& c : cases) {
        ScriptedSmtpServer hostile(c.greeting + kRepeatForever);
        FormSite site(hostile.Port(), "", "", "LOG_LEVEL=1\n");
        auto start = std::chrono::steady_clock::now();
        fgtest::ProgramResult result = site.Post(kForm);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << c.title << result.output;
        EXPECT_LT(took, std::chrono::seconds(20)) << c.title << ": not read until the send's time limit";
        EXPECT_LE(result.peakMemoryKb, baseline + 16 * 1024) << c.title << " (a plain run: " << baseline << " KiB)";
        // What the server got rid of: the reply up to the limit and what the sockets' buffers hold.
        EXPECT_LT(hostile.BytesSent(), 32u << 20) << c.title;
        EXPECT_NE(site.Log().find(std::string("] The mail server's reply has more than ") + c.limit +
                                  "; the conversation was ended.\n"),
                  std::string::npos)
            << c.title << "\n" << site.Log().substr(0, 2000);
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
        std::printf("[ measure  ] %-20s %5lld ms, peak %6ld KiB (plain run %6ld KiB), server sent %8zu bytes\n", c.title,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                    result.peakMemoryKb, baseline, hostile.BytesSent());
    }
}

struct CauseCase {
    const char* title;
    std::vector<std::string> serverOptions;  // of the real server; none: no real server
    std::string smtp;                        // without a real server
    std::string settings;
    std::string cause;                       // the start of the last error
};

std::string Spool(const FormSite& site) { return site.Dir() / "spool"; }

// `formgatectl queue list` of the site's spool.
fgtest::ProgramResult QueueList(const FormSite& site) {
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", site.Dir() / "QUILPT.ini", "list"};
    run.environment = {"PATH=/usr/bin:/bin"};
    return fgtest::RunProgram(run);
}

// Posts the form to a site that spools, and checks that the cause is the spool's last error, in
// its state file, in `queue list` and in the log.
void ExpectCause(const std::string& title, const std::string& smtp, const std::string& settings, const std::string& cause) {
    FormSite site(smtp, settings);
    site.AddSettings("SpoolDir=" + Spool(site) + "\n");
    fgtest::ProgramResult result = site.Post(kForm);
    EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << title << result.output;
    std::vector<std::string> waiting;
    if (fs::is_directory(Spool(site) + "/new")) {
        for (const auto& entry : fs::directory_iterator(Spool(site) + "/new")) waiting.push_back(entry.path().filename());
    }
    ASSERT_EQ(waiting.size(), 1u) << title << "\n" << site.Log();
    const std::string state = fgtest::ReadFile(Spool(site) + "/state/" + waiting[0]);
    EXPECT_NE(state.find("\nerror " + cause), std::string::npos) << title << "\n" << state;
    fgtest::ProgramResult list = QueueList(site);
    EXPECT_EQ(list.exitStatus, 0) << title << list.errors;
    EXPECT_NE(list.output.find(" bob@y.org "), std::string::npos) << title << list.output;
    EXPECT_NE(list.output.find(cause), std::string::npos) << title << "\n" << list.output;
    EXPECT_EQ(list.output.find("could not be reached or ended the conversation"), std::string::npos) << title;
    EXPECT_NE(site.Log().find("kept for a later attempt (1 so far): " + cause), std::string::npos) << title << site.Log();
}

std::vector<std::string> WithCertificate(const std::string& stem, std::vector<std::string> more) {
    std::vector<std::string> options = {"--cert", TestCertificate(stem + ".pem"), "--key", TestCertificate(stem + ".key")};
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

std::string LoginSettings(const std::string& directory) {
    const std::string file = directory + "/smtp-password";
    fgtest::WriteFile(file, "wrong password\n");
    chmod(file.c_str(), 0600);
    return "SMTP_Security=starttls\nSMTP_User=site@y.org\nSMTP_PasswordFile=" + file + "\nCAFile=" +
           TestCertificate("ca.pem") + "\n";
}

TEST(HostileServer, TheSpoolAndQueueListNameTheCauseOfAFailedDelivery) {
    const std::string starttls = "SMTP_Security=starttls\nCAFile=" + TestCertificate("ca.pem") + "\n";
    fgtest::TempDir secrets;
    const CauseCase cases[] = {
        {"untrusted certificate", WithCertificate("otherca-server", {"--require-starttls"}), "", starttls,
         "TLS certificate of localhost not trusted: unable to get local issuer certificate"},
        {"certificate for another name", WithCertificate("othername", {"--require-starttls"}), "", starttls,
         "TLS certificate name mismatch: it does not name localhost"},
        {"certificate naming the host only in its CN", WithCertificate("cnonly", {"--require-starttls"}), "", starttls,
         "TLS certificate name mismatch: it does not name localhost"},
        {"login refused", WithCertificate("server", {"--require-starttls", "--user", "site@y.org", "--password", "right"}),
         "", LoginSettings(secrets.Path()), "login of user [site@y.org] refused: 535 "},
        {"name that does not resolve", {}, "bad..host:25", "", "the name bad..host does not resolve"},
    };
    for (const CauseCase& c : cases) {
        if (c.serverOptions.empty()) {
            ExpectCause(c.title, c.smtp, c.settings, c.cause);
            continue;
        }
        RealSmtpServer server(c.serverOptions);
        ExpectCause(c.title, "localhost:" + std::to_string(server.Port()), c.settings, c.cause);
    }
    {
        RefusingPort refusing;
        const std::string where = "127.0.0.1:" + std::to_string(refusing.Port());
        ExpectCause("connection refused", where, "", "connection refused by " + where);
    }
    {
        ScriptedSmtpServer busy("421 4.3.2 System busy, come back later\r\n");
        ExpectCause("a refusing greeting", "127.0.0.1:" + std::to_string(busy.Port()), "",
                    "the server replied: 421 4.3.2 System busy, come back later");
    }
    {
        ScriptedSmtpServer endless("220-hi\r\n" + kRepeatForever);
        ExpectCause("an endless reply", "127.0.0.1:" + std::to_string(endless.Port()), "",
                    "the server's reply had more than 512 lines");
    }
}

// A server that never takes the connection: the connect's time limit (30 s) runs out.
TEST(HostileServer, AServerThatNeverAnswersTheConnectIsNamedWithTheLimit) {
    HangingPort hanging;
    ASSERT_NE(hanging.Port(), 0);
    const std::string where = "[::1]:" + std::to_string(hanging.Port());
    ExpectCause("no answer", where, "", "no answer from " + where + " within 30 s");
}

}  // namespace
