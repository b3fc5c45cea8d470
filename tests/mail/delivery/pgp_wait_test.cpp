// The PGP wait: a program that runs too long is stopped and what it wrote so far is sent; one
// that ends at once is not waited for.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>

#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/settings.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/support/file_io.h"

namespace {

// Runs SendComposedMessage with a small shell script standing in as the pgp program and measures
// how long the call takes. A scripted SMTP server on a free local port records the message, so a
// case can check both the elapsed time and the text that went out. The cases share one MailTiming
// but get a new server, job directory and script. A separate table test covers how AttachmentName
// cuts a path.
struct WaitCase {
    const char* title;
    const char* script;
    const char* sentLine;
    // The bound tells the outcomes apart: 5 s lies far below the script's 30 s sleep, and 1 s lies
    // below the 1.5 s limit, so a quick program that was waited for until the limit would fail.
    std::chrono::milliseconds atMost;
};

TEST(EncryptBody, WaitsNoLongerThanTheProgramOrItsLimit) {
    MailTiming timing;
    timing.pgpPollStep = std::chrono::milliseconds(50);  // a limit of 1.5 s
    const WaitCase cases[] = {
        {"slow program stopped", "#!/bin/sh\necho 'written so far'\nexec sleep 30\n", "written so far\r\n",
         std::chrono::milliseconds(5000)},
        {"quick program", "#!/bin/sh\necho 'done'\n", "done\r\n", std::chrono::milliseconds(1000)},
    };
    for (const WaitCase& c : cases) {
        ScriptedSmtpServer server;
        MailTestJob t;
        t.job.smtpHost = "127.0.0.1:" + std::to_string(server.Port());
        fgtest::WriteFile(t.dir / "pgp", c.script);
        chmod((t.dir / "pgp").c_str(), 0755);
        Settings settings;
        settings.pgpDirectory = t.dir.Path() + "/";
        // The send has to remove this body file along with its own temporary files, as the check
        // for an empty TempFiles() below counts it too.
        std::string body = t.WriteTempFile("body.TMP", "NAME:  Ann\n");
        std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(t.dir.Path());  // PGP.LOG goes to the current directory
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendComposedMessage(t.job, settings, body, "From: a@x\nTo: b@x\n", "key", {}, timing),
                  SendResult::kSent)
            << c.title;
        // The current directory belongs to the whole process, so it is put back before the next
        // case. The check above is an EXPECT, which lets the test go on to this line after a
        // failure.
        std::filesystem::current_path(before);
        EXPECT_LT(std::chrono::steady_clock::now() - start, c.atMost) << c.title;
        // The script ends its line with LF alone, while the expected text ends in CR LF, so this
        // also covers the conversion for SMTP.
        EXPECT_NE(server.Data().find(c.sentLine), std::string::npos) << c.title << "\n" << server.Data();
        EXPECT_TRUE(t.TempFiles().empty()) << c.title;
    }
}

TEST(AttachmentName, TheTextAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    };
    // A path that ends in its separator is returned whole rather than as an empty name. Where both
    // kinds occur the last backslash decides: "a/b\c/d.txt" gives "c/d.txt", not "d.txt".
    const Case cases[] = {
        {"C:\\data\\report.txt", "report.txt"}, {"/srv/files/report.txt", "report.txt"},
        {"C:\\data\\", "C:\\data\\"},           {"report.txt", "report.txt"},
        {"a/b\\c/d.txt", "c/d.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(AttachmentName(c.path), c.name) << c.path;
}

}  // namespace
