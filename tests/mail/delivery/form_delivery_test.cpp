// Whole submissions through the formgate program: a real SMTP server receives the mail, a
// stand-in pgp encrypts it, and every failure ends with its page and leaves no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Sends one ordinary form and checks the mail at three levels: envelope, headers and MIME part.
// The result page then serves as the reference for the body, so the test need not fix the order of
// the fields itself.
TEST(FormDelivery, ASubmissionArrivesAsAWellFormedMail) {
    RealSmtpServer server;
    FormSite site(server.Port());
    fgtest::ProgramResult result = site.Post({{"EMAIL", "ann@x.org"},
                                              {"RECIPIENT", "bob@y.org"},
                                              {"SUBJECT", "Order"},
                                              {"NAME", "Ann"},
                                              {"CITY", "Bern"},
                                              {"COLOUR", "green"}});
    // The failure cases below expect the same status 1, so it does not tell success from failure;
    // the message count and the page do.
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_EQ(server.MessageCount(), 1) << result.output << fgtest::ReadFile(site.Dir() / "formgate.log");
    std::vector<std::string> mail = server.Summary(1);
    for (const char* line : {"mail_from=ann@x.org", "rcpt=bob@y.org", "From=ann@x.org", "To=bob@y.org",
                             "Subject=Order", "content_type=multipart/mixed", "boundary=divider", "parts=1",
                             "part1.content_type=text/plain", "part1.charset=us-ascii", "part1.encoding=7bit"}) {
        EXPECT_TRUE(Has(mail, line)) << line;
    }
    // The body lists the fields in the order of the result page, which uses the same listing.
    std::vector<std::string> listed;
    // Captures the name and value cells of one table row. Each pair is rebuilt as the mail writes
    // it, with a colon and two blanks: CITY and Bern become "CITY:  Bern".
    std::regex row("<TR><TD VALIGN=TOP><B>([^<]*)</B></TD><TD>([^<]*)</TD></TR>");
    for (std::sregex_iterator it(result.output.begin(), result.output.end(), row), end; it != end; ++it) {
        listed.push_back((*it)[1].str() + ":  " + (*it)[2].str());
    }
    EXPECT_EQ(WithPrefix(mail, "part1.line="), listed);
    // Without this, the comparison above would also pass if the pattern matched no row and the
    // mail had no lines.
    EXPECT_TRUE(Has(listed, "CITY:  Bern"));
    EXPECT_TRUE(site.TempFiles().empty());
}

// Puts line breaks into the values that end up in SMTP commands and headers. In RECIPIENT they
// separate addresses, as the semicolon does; in EMAIL and SUBJECT they must not start a command or
// header of their own.
TEST(FormDelivery, SeveralRecipientsAndHostileValues) {
    RealSmtpServer server;
    FormSite site(server.Port());
    site.Post({{"EMAIL", "ann@x.org\r\nRCPT TO:<evil@y.org>"},
               {"RECIPIENT", "bob@y.org\r\ncarl@y.org;dora@y.org"},
               {"SUBJECT", "Hi\r\nBcc: evil@y.org"},
               {"NAME", "Ann"}});
    ASSERT_EQ(server.MessageCount(), 1);
    std::vector<std::string> mail = server.Summary(1);
    EXPECT_EQ(WithPrefix(mail, "rcpt="), (std::vector<std::string>{"bob@y.org", "carl@y.org", "dora@y.org"}));
    EXPECT_TRUE(Has(mail, "mail_from=ann@x.org"));
    // The full list of header names shows that no Bcc header was added.
    EXPECT_TRUE(Has(mail, "header_names=MIME-Version,Date,Message-ID,From,To,Subject,Content-Type"));
    // CR and LF each turn into one blank, hence the two blanks after "Hi".
    EXPECT_TRUE(Has(mail, "Subject=Hi  Bcc: evil@y.org"));
}

TEST(FormDelivery, DisableMailSendsNothing) {
    RealSmtpServer server;
    FormSite site(server.Port());
    fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"DISABLE_MAIL", "1"}, {"NAME", "Ann"}});
    EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos);
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_TRUE(site.TempFiles().empty());
    // An empty directory cannot tell a file that was never made from one made and deleted; the log
    // can.
    EXPECT_EQ(fgtest::ReadFile(site.Dir() / "formgate.log").find("Temporary File"), std::string::npos);
    site.Post({{"RECIPIENT", "bob@y.org"}, {"DISABLE_MAIL", ""}, {"NAME", "Ann"}});
    EXPECT_EQ(server.MessageCount(), 1) << "an empty DISABLE_MAIL is no directive";
}

// Records its arguments one per line, then its working directory, in a file relative to that
// directory. Upper-casing standard input makes the "encrypted" body easy to tell from the plain
// one. The last line goes to standard error, which the test finds again in PGP.LOG.
constexpr const char* kStandInPgp =
    "#!/bin/sh\n"
    "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > arguments.txt\n"
    "pwd >> arguments.txt\n"
    "echo '-----BEGIN STAND-IN MESSAGE-----'\n"
    "tr 'a-z' 'A-Z'\n"
    "echo '-----END STAND-IN MESSAGE-----'\n"
    "echo \"stand-in: encrypted for $2\" >&2\n";

TEST(FormDelivery, PgpTargetReachesTheProgramUnchangedAndItsOutputIsSent) {
    RealSmtpServer server;
    fgtest::TempDir pgp;
    fgtest::WriteFile(pgp / "pgp", kStandInPgp);
    chmod((pgp / "pgp").c_str(), 0755);
    FormSite site(server.Port(), pgp.Path() + "/");
    // Quotes, blanks, a semicolon, an ampersand and a redirection: a shell would split this into
    // several commands and create a file named y.
    const std::string target = "Ann \"Lee\" ; rm -rf x & echo > y";
    for (int run = 1; run <= 2; ++run) {
        site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"PGP_TARGET", target}, {"NAME", "Ann"}});
    }
    // The target arrives as one argument after -feat, and the program runs in its own directory,
    // which is also why arguments.txt is found there.
    EXPECT_EQ(fgtest::ReadFile(pgp / "arguments.txt"), "-feat\n" + target + "\n" + pgp.Path() + "\n");
    ASSERT_EQ(server.MessageCount(), 2);
    std::vector<std::string> lines = WithPrefix(server.Summary(1), "part1.line=");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "-----BEGIN STAND-IN MESSAGE-----");
    EXPECT_TRUE(Has(lines, "NAME:  ANN"));
    // The plain line must be absent, so the body was replaced by the program's output and not sent
    // beside it.
    EXPECT_FALSE(Has(lines, "NAME:  Ann"));
    EXPECT_TRUE(Has(server.Summary(1), "part1.content_type=text/plain"));
    std::string log = fgtest::ReadFile(site.Dir() / "PGP.LOG");
    EXPECT_EQ(log, "stand-in: encrypted for " + target + "\nstand-in: encrypted for " + target + "\n");
    EXPECT_TRUE(site.TempFiles().empty());
    // Looks in the program's working directory, where the redirection in the target would have put
    // the file.
    EXPECT_FALSE(std::filesystem::exists(pgp / "y")) << "no shell saw the target";
}

struct FailureCase {
    const char* title;
    // Also selects the mail server: rows with a directory get one that works, rows with nullptr
    // get a port that refuses.
    const char* pgpDirectory;  // nullptr: no PGP_TARGET; relative to the site
    const char* tempDirectory;  // "": the site's own
    const char* page;
    const char* errors;        // on standard error
};

// Breaks one stage of a send per row and expects the same aftermath each time: the failure heading
// with the row's text, no mail, no temporary file and an entry in the log.
TEST(FormDelivery, FailuresGiveTheirPageAndLeaveNoFiles) {
    const FailureCase cases[] = {
        {"no pgp program", "", "", "Error Number (2) (", "tone 2600 Hz 1000 ms"},
        {"no pgp directory", "no/such/dir/", "", "Error Number (2) (", "tone 2600 Hz 1000 ms"},
        {"no mail server", nullptr, "", "Error Sending Email!  Check log file for specific error!\n", ""},
        {"no temporary directory", nullptr, "/no/such/dir", "Could not Create Temporary File!", ""},
    };
    for (const FailureCase& c : cases) {
        // Servers and site are new for each row, so message counts, files and log entries cannot
        // carry over from the row before.
        RefusingPort refusing;
        RealSmtpServer server;
        fgtest::TempDir pgpBase;
        // With a working mail server behind the pgp rows, a message count of 0 shows that the pgp
        // failure stopped the send. The temporary directory row has a refusing port, yet must
        // report the directory, not the mail server.
        FormSite site(c.pgpDirectory ? server.Port() : refusing.Port(), c.pgpDirectory ? pgpBase / c.pgpDirectory : "",
                      c.tempDirectory);
        std::vector<std::pair<std::string, std::string>> fields = {{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}};
        // The markup in the target lets the check below notice a page that repeats it unescaped.
        if (c.pgpDirectory) fields.push_back({"PGP_TARGET", "Ann <b>"});
        fgtest::ProgramResult result = site.Post(fields);
        EXPECT_EQ(result.exitStatus, 1) << c.title;
        // Heading and text are searched as one string, so the row's message must follow the
        // heading directly.
        EXPECT_NE(result.output.find("<H1>Form Was Not Processed</H1><P>\n" + std::string(c.page)), std::string::npos)
            << c.title << "\n" << result.output;
        EXPECT_EQ(result.output.find("<b>"), std::string::npos) << c.title << ": the target is escaped";
        EXPECT_NE(result.errors.find(c.errors), std::string::npos) << c.title << "\n" << result.errors;
        EXPECT_EQ(server.MessageCount(), 0) << c.title;
        EXPECT_TRUE(site.TempFiles().empty()) << c.title;
        EXPECT_NE(fgtest::ReadFile(site.Dir() / "formgate.log").find("Quillpost Failed: "), std::string::npos);
    }
}

}  // namespace
