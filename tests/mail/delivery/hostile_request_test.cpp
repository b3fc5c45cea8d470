// The attacks of the hostile review, each made from outside as a visitor would: a whole formgate
// run with the hostile request, against a real SMTP server (or a scripted one where the replies
// matter), judged by the files left behind, the mail bytes and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string_view>
#include <sys/stat.h>
#include <thread>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kFailedHeading = "<H1>Form Was Not Processed</H1><P>\n";

// Lines of a text (without their LF).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A stand-in pgp that notes each start and passes the body through.
std::string WriteStandInPgp(const fgtest::TempDir& dir) {
    fgtest::WriteFile(dir / "pgp", "#!/bin/sh\necho started >> started.txt\ncat\n");
    chmod((dir / "pgp").c_str(), 0755);
    return dir.Path() + "/";
}

const std::string kForgedStamp = "[12/24/26|09:00:00|00042]";

// 1. SORTORDER naming one large field 10,000 times made a mail (and temporary files) of
// 10,000 copies; MaxMailBytes bounds what any body may be.
TEST(HostileRequest, SortOrderRepetitionListsAFieldOnce) {
    RealSmtpServer server;
    FormSite site(server.Port());
    std::string order;
    for (int i = 0; i < 10000; ++i) order += i % 2 == 0 ? "BIG," : "big,";
    const std::string big(900, 'b');  // a line the server takes: lines of 998 are the message's work
    fgtest::ProgramResult result =
        site.Post({{"RECIPIENT", "bob@y.org"}, {"BIG", big}, {"NAME", "Ann"}, {"SORTORDER", order + "NAME"}});
    ASSERT_EQ(server.MessageCount(), 1) << result.output;
    const std::string mail = server.Content(1);
    EXPECT_LT(mail.size(), big.size() + 1000);
    EXPECT_EQ(WithPrefix(server.Summary(1), "part1.line="), (std::vector<std::string>{"BIG:  " + big, "NAME:  Ann"}));
    EXPECT_TRUE(site.TempFiles().empty());
}

TEST(HostileRequest, ABodyAboveMaxMailBytesIsNotSent) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "MaxMailBytes=1000\n");
    fgtest::ProgramResult small = site.Post({{"RECIPIENT", "bob@y.org"}, {"TEXT", std::string(900, 't')}});
    EXPECT_EQ(server.MessageCount(), 1) << "a body within the limit goes out";
    fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"TEXT", std::string(1000, 't')}});
    EXPECT_NE(result.output.find(std::string(kFailedHeading) + "The form holds more data than this site accepts."),
              std::string::npos)
        << result.output;
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_TRUE(site.TempFiles().empty());
    const std::string log = site.Log();
    EXPECT_NE(log.find("] The mail body would pass MaxMailBytes (1000 bytes); nothing was sent.\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("] Quillpost Failed: The form holds more data than this site accepts.\n"), std::string::npos);
    EXPECT_EQ(log.find("Temporary File", log.find("MaxMailBytes")), std::string::npos) << "no file was made for it";
}

// The measurement: requests of 1 MB in the shapes that grow most (the largest field, the most
// names of the sort order, the most fields) make no more than MaxMailBytes of mail or of
// temporary files. Each is sent through a stand-in pgp that passes the body on unchanged and adds
// up the temporary files while the body and its encrypted copy both exist, the most the send
// ever holds at once.
TEST(HostileRequest, NoRequestOfOneMegabyteMakesMoreThanMaxMailBytes) {
    constexpr std::size_t kRequest = 1000000;
    constexpr std::size_t kMaxMailBytes = 4194304;
    std::vector<std::pair<const char*, FormFields>> shapes;
    std::string text;
    while (text.size() < (kRequest - 60) / 80 * 78) text += std::string(77, 'f') + "\n";
    shapes.push_back({"one field of 1 MB", {{"RECIPIENT", "bob@y.org"}, {"F", text}}});
    std::string order;
    for (std::size_t i = 0, encoded = 0; encoded < kRequest - 60; ++i) {
        order += "N" + std::to_string(i) + ",";
        encoded += std::to_string(i).size() + 4;  // the comma travels as %2C
    }
    shapes.push_back({"sort order of short names", {{"RECIPIENT", "bob@y.org"}, {"SORTORDER", order}}});
    FormFields many = {{"RECIPIENT", "bob@y.org"}};
    for (std::size_t size = 30, i = 0; size < kRequest - 20; ++i) {
        many.push_back({"F" + std::to_string(i), ""});
        size += many.back().first.size() + 2;
    }
    shapes.push_back({"many empty fields", many});
    // The densest sort order: names of two and three raw bytes (no two alike in any letter
    // case), separated by '+', the one-byte blank of a form post.
    std::string alphabet;
    for (int c = 0x21; c < 0x100; ++c) {
        if ((c < 'a' || c > 'z') && std::string_view("&=+%,").find(static_cast<char>(c)) == std::string_view::npos) {
            alphabet.push_back(static_cast<char>(c));
        }
    }
    std::string dense = "RECIPIENT=bob%40y.org&SORTORDER=";
    for (char a : alphabet) {
        for (char b : alphabet) dense += std::string{a, b, '+'};
    }
    for (std::size_t i = 0; dense.size() < kRequest - 30; ++i) {
        dense += std::string{alphabet[i % alphabet.size()], alphabet[i / alphabet.size() % alphabet.size()],
                             alphabet[i / alphabet.size() / alphabet.size() % alphabet.size()], '+'};
    }
    std::vector<std::pair<const char*, std::string>> bodies;
    for (const auto& [title, fields] : shapes) bodies.push_back({title, FormBody(fields)});
    bodies.push_back({"sort order of raw names", dense});
    for (auto& [title, plainBody] : bodies) {
        RealSmtpServer server;
        fgtest::TempDir pgp;
        FormSite site(server.Port(), pgp.Path() + "/");
        // The program gets a fixed environment, so the site's directory is written into it.
        fgtest::WriteFile(pgp / "pgp", "#!/bin/sh\nsite='" + site.Dir().Path() + "'\ncat\ncat \"$site\"/*.TMP | wc -c > \"$site\"/peak\n");
        chmod((pgp / "pgp").c_str(), 0755);
        const std::string body = plainBody + "&PGP_TARGET=bob";
        ASSERT_LE(body.size(), kRequest) << title;
        fgtest::ProgramResult result = fgtest::RunProgram(site.PostRun(body));
        ASSERT_EQ(server.MessageCount(), 1) << title << "\n" << result.output.substr(0, 400);
        const std::size_t mail = server.Content(1).size();
        const std::size_t peak = std::stoul(fgtest::ReadFile(site.Dir() / "peak"));
        EXPECT_LE(mail, kMaxMailBytes) << title;
        EXPECT_LE(peak, kMaxMailBytes) << title;
        std::printf("[ measure  ] %-26s request %7zu B: mail %7zu B, temporary files at most %7zu B\n", title,
                    body.size(), mail, peak);
        EXPECT_TRUE(site.TempFiles().empty()) << title;
    }
}

// 2. An "@domain" entry let "<evil%evil.test>x@staff.example.test" through, and the envelope
// then said RCPT TO: <evil%evil.test>.
TEST(HostileRequest, TheAllowListJudgesTheAddressesTheEnvelopeSends) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "AllowedRecipients=@staff.example.test\n");
    for (const char* recipient : {"<evil%evil.test>x@staff.example.test", "evil%evil.test<x@staff.example.test>"}) {
        fgtest::ProgramResult result = site.Post({{"RECIPIENT", recipient}, {"NAME", "Ann"}});
        EXPECT_NE(result.output.find(std::string(kFailedHeading) + "This request names a recipient that is not allowed."),
                  std::string::npos)
            << recipient;
    }
    EXPECT_EQ(server.MessageCount(), 0);
    site.Post({{"RECIPIENT", "<x@staff.example.test>"}, {"NAME", "Ann"}});
    ASSERT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(WithPrefix(server.Summary(1), "rcpt="), (std::vector<std::string>{"x@staff.example.test"}));
    EXPECT_EQ(site.Log().find("evil"), std::string::npos) << "no RCPT TO was ever tried for it";
}

// 3. A recipient list line without an at sign names its last token.
TEST(HostileRequest, AListLineWithoutAnAtSignNamesItsLastToken) {
    ScriptedSmtpServer server;
    FormSite site(server.Port(), "", "", "DefaultRecipient=team:sales\n");
    site.Post({{"NAME", "Ann"}});
    std::vector<std::string> commands = server.Commands();
    EXPECT_TRUE(Has(commands, "RCPT TO: <sales>")) << ::testing::PrintToString(commands);
    EXPECT_FALSE(Has(commands, "RCPT TO: <team>"));
}

// 4. A value holding a boundary line made a real HTML part of the owner's mail.
TEST(HostileRequest, NoFormValueMakesAMimePart) {
    RealSmtpServer server;
    FormSite site(server.Port());
    const std::string injected =
        "see below\n--divider\nContent-Type: text/html\n\n<a href=\"http://evil.test/\">Log in</a>\n--divider--";
    site.Post({{"RECIPIENT", "bob@y.org"}, {"COMMENTS", injected}});
    ASSERT_EQ(server.MessageCount(), 1);
    std::vector<std::string> mail = server.Summary(1);
    EXPECT_TRUE(Has(mail, "parts=1")) << ::testing::PrintToString(mail);
    EXPECT_TRUE(Has(mail, "part1.content_type=text/plain"));
    EXPECT_FALSE(Has(mail, "boundary=divider"));
    EXPECT_EQ(WithPrefix(mail, "part1.line="),
              (std::vector<std::string>{"EMAIL:  QuillpostLite", "COMMENTS:  see below", "--divider", "Content-Type: text/html",
                                        "<a href=\"http://evil.test/\">Log in</a>", "--divider--"}))
        << "the text reaches the reader unchanged";
}

// 5. A header line of exactly 1,999 characters lost its CR LF, and the next header was joined
// onto it.
TEST(HostileRequest, LongHeaderLinesKeepTheirLineEnds) {
    ScriptedSmtpServer server;  // takes lines of any length, and records the bytes
    FormSite site(server.Port());
    const std::string subject(1999 - 9, 's');  // "Subject: " and the value: 1,999 characters
    std::string recipients;
    for (int i = 0; i < 180; ++i) recipients += "bob@y.org ";
    recipients += "bobbbbbbb@y.org";  // the To line: 4 + 180 x 11 + 15 = 1,999 characters
    fgtest::ProgramResult result = site.Post({{"RECIPIENT", recipients}, {"SUBJECT", subject}, {"NAME", "Ann"}});
    std::string to = "To: ";
    for (int i = 0; i < 180; ++i) to += "bob@y.org, ";
    to += "bobbbbbbb@y.org";
    const std::string data = server.Data();
    // Lines longer than 998 characters are folded (the Subject, without a blank, as encoded
    // words): unfolded, each header is whole on its own line and none is joined to the next.
    const std::string head = data.substr(0, data.find("\r\n\r\n") + 2);
    std::string unfolded;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head.compare(i, 2, "\r\n") == 0 && i + 2 < head.size() && (head[i + 2] == ' ' || head[i + 2] == '\t')) {
            ++i;
            continue;
        }
        unfolded.push_back(head[i]);
    }
    EXPECT_NE(unfolded.find("\r\nFrom: QuillpostLite\r\n" + to + "\r\nSubject: =?"), std::string::npos)
        << result.output.substr(0, 2000);
    EXPECT_TRUE(unfolded.ends_with("\r\nContent-Type: multipart/mixed; boundary=\"divider\"\r\n"));
    for (std::size_t start = 0, end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_LE(end - start, 998u);
    }
    EXPECT_NE(data.find("\r\nNAME:  Ann\r\n"), std::string::npos);
}

// 6. A value with a line feed wrote a forged entry at the default level.
TEST(HostileRequest, NoValueForgesALogEntry) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", "");
    const std::string forged = "\n" + kForgedStamp + " Message Body Sent.";
    site.Post({{"RECIPIENT", "bob@y.org"}, {"PGP_TARGET", "bob" + forged}, {"NAME", "Ann"}});
    site.Post({{"RECIPIENT", "bob@y.org"}, {"REQUIRED", "PHONE" + forged}, {"NAME", "Ann"}});
    site.Post({{"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Hi\r"}, {"EMAIL", "ann@x.org\x01"}, {"NAME", "Ann" + forged}});
    const std::string log = site.Log();
    for (const std::string& line : Lines(log)) {
        EXPECT_FALSE(line.starts_with(kForgedStamp)) << line;
    }
    EXPECT_NE(log.find("bob\\x0A" + kForgedStamp + " Message Body Sent.)"), std::string::npos) << log;
    EXPECT_NE(log.find("PHONE\\x0A" + kForgedStamp), std::string::npos);
    EXPECT_NE(log.find("NAME:  Ann\n"), std::string::npos) << "the body's own line ends stay";
    EXPECT_TRUE(log.ends_with("\n"));
    // The required-fields message's own line breaks are shown too: every entry is one line.
    EXPECT_NE(log.find("incomplete:<P>\\x0APHONE\\x0A"), std::string::npos);
}

// 7. A target starting with '-' reached the pgp program as an option.
TEST(HostileRequest, APgpTargetThatLooksLikeAnOptionStartsNothing) {
    RealSmtpServer server;
    fgtest::TempDir pgp;
    FormSite site(server.Port(), WriteStandInPgp(pgp));
    for (const std::string& target : {"-o" + site.Dir().Path() + "/x", std::string("+batchmode=on")}) {
        fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"PGP_TARGET", target}, {"NAME", "Ann"}});
        EXPECT_NE(result.output.find(std::string(kFailedHeading) + "Error Number (22) ("), std::string::npos)
            << result.output;
        EXPECT_NE(site.Log().find("PGP target refused, it would be read as an option: " + target + "\n"),
                  std::string::npos);
    }
    EXPECT_FALSE(fgtest::FileExists(pgp / "started.txt"));
    EXPECT_FALSE(fgtest::FileExists(site.Dir() / "x"));
    EXPECT_EQ(server.MessageCount(), 0);
    EXPECT_TRUE(site.TempFiles().empty());
    site.Post({{"RECIPIENT", "bob@y.org"}, {"PGP_TARGET", "bob -o x"}, {"NAME", "Ann"}});
    EXPECT_EQ(server.MessageCount(), 1) << "a target with a dash further on is a key name";
}

// 8. DEBUG_VARIABLES showed any page the environment and DefaultRecipient.
TEST(HostileRequest, TheDebugDumpOnlyForAllowedPagesAndOnlyWhenSwitchedOn) {
    RealSmtpServer server;
    const std::string ini = "Referers=www.example.com\nDefaultRecipient=secret@y.org\n";
    FormSite site(server.Port(), "", "", ini);
    const FormFields fields = {{"DEBUG_VARIABLES", "1"}, {"NAME", "Ann"}};
    fgtest::ProgramResult foreign = site.Post(fields, {"HTTP_REFERER=http://evil.example/f.html", "SECRET_ENV=x1"});
    EXPECT_NE(foreign.output.find("Insufficent Permissions"), std::string::npos) << foreign.output;
    EXPECT_EQ(foreign.output.find("secret@y.org"), std::string::npos);
    EXPECT_EQ(foreign.output.find("SECRET_ENV"), std::string::npos);
    fgtest::ProgramResult own = site.Post(fields, {"HTTP_REFERER=http://www.example.com/f.html", "SECRET_ENV=x1"});
    EXPECT_NE(own.output.find("SECRET_ENV"), std::string::npos) << own.output;
    EXPECT_EQ(server.MessageCount(), 0);

    FormSite production(server.Port(), "", "", ini + "DebugVariables=off\n");
    fgtest::ProgramResult off = production.Post(fields, {"HTTP_REFERER=http://www.example.com/f.html", "SECRET_ENV=x1"});
    EXPECT_EQ(off.output.find("SECRET_ENV"), std::string::npos);
    EXPECT_NE(off.output.find("Form Sent Successfully"), std::string::npos);
    ASSERT_EQ(server.MessageCount(), 1);
    EXPECT_TRUE(Has(server.Summary(1), "part1.line=DEBUG_VARIABLES:  1")) << "an ordinary field then";
}

// 9. A tab after the address gave MAIL FROM: <a@b.org>\tSIZE=1>.
TEST(HostileRequest, NoParameterFollowsTheSenderIntoMailFrom) {
    ScriptedSmtpServer server;
    FormSite site(server.Port());
    site.Post({{"RECIPIENT", "bob@y.org"}, {"EMAIL", "a@b.org>\tSIZE=1"}, {"NAME", "Ann"}});
    std::vector<std::string> mailFrom;
    for (const std::string& command : server.Commands()) {
        if (command.starts_with("MAIL FROM")) mailFrom.push_back(command);
    }
    EXPECT_EQ(mailFrom, (std::vector<std::string>{"MAIL FROM: <a@b.org>>"}));
    EXPECT_TRUE(server.Data().starts_with("MIME-Version: 1.0\r\n")) << server.Data();
    EXPECT_NE(server.Data().find("\r\nFrom: a@b.org>\r\nTo: bob@y.org\r\n"), std::string::npos) << server.Data();
}

// 10. A run killed by the web server's time-out left the visitor's data in TEMP; and names of
// four hex digits let a local user block every send by planting all of them.
TEST(HostileRequest, AKilledRunLeavesNoTemporaryFile) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        // A run started with the signal ignored keeps ignoring it (as under nohup); this one is
        // started as a web server starts it.
        std::signal(signalNumber, SIG_DFL);
        ScriptedSmtpServer silent("");  // accepts, never greets: the worker waits
        FormSite site(silent.Port());
        fgtest::ProgramRun run = site.PostRun(FormBody({{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}}));
        run.arguments = {"-c", "echo $$ > formgate.pid; exec " + run.program};
        run.program = "/bin/sh";
        fgtest::ProgramResult result;
        std::thread runner([&] { result = fgtest::RunProgram(run); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (site.TempFiles().size() < 3 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::vector<std::string> held = site.TempFiles();
        EXPECT_EQ(held.size(), 3u) << "body, header and recipient list";
        for (const std::string& name : held) {
            EXPECT_TRUE(std::regex_match(name, std::regex("(WEB|HAR)[0-9A-F]{16}\\.TMP"))) << name;
        }
        kill(std::stoi(fgtest::ReadFile(site.Dir() / "formgate.pid")), signalNumber);
        runner.join();
        EXPECT_EQ(result.exitStatus, -1) << "the signal ended the run";
        EXPECT_TRUE(site.TempFiles().empty()) << signalNumber;
    }
}

TEST(HostileRequest, PlantedTemporaryNamesBlockNoSend) {
    RealSmtpServer server;
    FormSite site(server.Port());
    for (unsigned n = 0; n < 65536; ++n) {  // every name the send's first file could once take
        char name[16];
        std::snprintf(name, sizeof name, "WEB%X.TMP", n);
        fgtest::WriteFile(site.Dir() / name, "");
    }
    site.Post({{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}});
    EXPECT_EQ(server.MessageCount(), 1) << site.Log().substr(0, 400);
    EXPECT_EQ(site.TempFiles().size(), 65536u) << "only the planted names are left";
}

// 11. Failures say why: the server's reply line after each refused command.
TEST(HostileRequest, RefusedCommandsLogTheServersReply) {
    struct Case {
        const char* title;
        std::string greeting;
        std::vector<ServerRule> rules;
        std::vector<std::string> entries;  // consecutive level-1 lines of the log
    } cases[] = {
        {"greeting", "554 5.3.2 not now\r\n", {},
         {"Mail Server Not Accepting Messages.", "Server reply: 554 5.3.2 not now"}},
        {"sender", "220 hi\r\n", {{"MAIL", "530 5.7.0 Must issue a STARTTLS command first\r\n"}},
         {"Error sending mail from user [ann@x.org]", "Server reply: 530 5.7.0 Must issue a STARTTLS command first"}},
        {"recipient", "220 hi\r\n", {{"RCPT", "550 no\tsuch user\r\n"}},
         {"Error sending mail to user [bob@y.org]", "Server reply: 550 no\\x09such user", "No valid recipients."}},
        {"data", "220 hi\r\n", {{"DATA", "452 full\r\n"}},
         {"Mail Server Will Not Accept Message Data.", "Server reply: 452 full"}},
        {"end of data", "220 hi\r\n", {{".", "554 spam\r\n"}},
         {"Mail Server Returned Error on EOM (End of Message).", "Server reply: 554 spam"}},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server(c.greeting, c.rules);
        FormSite site(server.Port(), "", "", "LOG_LEVEL=1\n");
        fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"EMAIL", "ann@x.org"}, {"NAME", "Ann"}});
        EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << c.title;
        std::vector<std::string> logged;
        for (const std::string& line : Lines(site.Log())) logged.push_back(line.substr(line.find("] ") + 2));
        auto at = std::search(logged.begin(), logged.end(), c.entries.begin(), c.entries.end());
        EXPECT_NE(at, logged.end()) << c.title << "\n" << site.Log();
    }
}

TEST(HostileRequest, ASendStoppedAtTheTimeLimitSaysSo) {
    ScriptedSmtpServer silent("");
    FormSite site(silent.Port(), "", "", "LOG_LEVEL=1\n");
    fgtest::ProgramResult result = site.Post({{"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}});
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos);
    EXPECT_NE(site.Log().find("] The mail server did not finish within 150 seconds; the send was stopped.\n"),
              std::string::npos)
        << site.Log();
    EXPECT_TRUE(site.TempFiles().empty());
}

}  // namespace
