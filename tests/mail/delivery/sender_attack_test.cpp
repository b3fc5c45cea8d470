// The visitor choosing the envelope sender, tried from outside: whole formgate and formgatectl
// runs whose name or address field holds an address in brackets, quotes or comments. With
// MailFrom the envelope sender is MailFrom on every route (SMTP's MAIL FROM, the Sendmail
// program's -f, the spool's "from" line); without it, it is the address of From as a mail reader
// (Python's email package) reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/python_oracle.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

const char* const kSiteSettings = "MailFrom=forms@example.org\nMailFromName=name\n";

// Names that hold another address, in the display name's quotes, brackets or comments.
const std::vector<std::string> kHostileNames = {
    "Ann \"Boss\" Lee, <evil@evil.test>", "<evil@evil.test>", "\"Ann\" <evil@evil.test>", "(<evil@evil.test>) Ann",
    "evil@evil.test",
};

// The address of the From field as Python's email package (policy=default) reads it.
std::string FromAddress(const std::string& mail) {
    std::string address = RunPython(
        "import email, email.policy, sys\n"
        "print(email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)['From'].addresses[0].addr_spec)\n",
        mail);
    return address.substr(0, address.find('\n'));
}

FormFields Form(const std::string& name, const std::string& email = "ann@x.org") {
    return {{"EMAIL", email}, {"RECIPIENT", "bob@y.org"}, {"name", name}, {"SORTORDER", "name"}};
}

TEST(SenderAttack, WithMailFromSmtpNamesMailFromWhateverTheNameHolds) {
    RealSmtpServer server;
    FormSite site(server.Port(), "", "", kSiteSettings);
    int number = 0;
    for (const std::string& name : kHostileNames) {
        fgtest::ProgramResult result = site.Post(Form(name));
        ASSERT_EQ(server.MessageCount(), ++number) << name << result.output << site.Log();
        EXPECT_TRUE(Has(server.Summary(number), "mail_from=forms@example.org")) << name;
        EXPECT_EQ(FromAddress(server.Content(number)), "forms@example.org") << name;
    }
    EXPECT_EQ(site.Log().find("From: <evil"), std::string::npos) << site.Log();
}

TEST(SenderAttack, WithMailFromTheSendmailProgramAndTheSpoolNameMailFrom) {
    RefusingPort down;
    FormSite site("127.0.0.1:" + std::to_string(down.Port()), kSiteSettings);
    const std::string program = site.Dir() / "sendmail";
    fgtest::WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\ncat > /dev/null\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::string spool = site.Dir() / "spool";
    for (const std::string& name : kHostileNames) {
        FormSite handOff("127.0.0.1:" + std::to_string(down.Port()), kSiteSettings + std::string("Sendmail=") + program + "\n");
        fgtest::ProgramResult result = handOff.Post(Form(name));
        EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << name << handOff.Log();
        EXPECT_EQ(fgtest::ReadFile(program + ".args"), "-i\n-f\nforms@example.org\n--\nbob@y.org\n") << name;

        FormSite spooling("127.0.0.1:" + std::to_string(down.Port()), kSiteSettings + std::string("SpoolDir=") + spool + "\n");
        result = spooling.Post(Form(name));
        EXPECT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << name << spooling.Log();
    }
    std::vector<fs::path> spooled;
    for (const auto& entry : fs::directory_iterator(spool + "/new")) spooled.push_back(entry.path());
    ASSERT_EQ(spooled.size(), kHostileNames.size());
    for (const fs::path& path : spooled) {
        const std::string text = fgtest::ReadFile(path);
        EXPECT_TRUE(text.starts_with("formgate-spool 1\nfrom forms@example.org\nto bob@y.org\n")) << text.substr(0, 200);
    }

    // The queue run delivers them with that sender.
    RealSmtpServer server;
    const std::string ini = site.Dir() / "queue.ini";
    fgtest::WriteFile(ini, "[Quillpost]\nSMTP=127.0.0.1:" + std::to_string(server.Port()) + "\nSpoolDir=" + spool +
                               "\nLOGFILE=" + (site.Dir() / "queue.log") + "\n");
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", ini, "retry", "--all"};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult queue = fgtest::RunProgram(run);
    ASSERT_EQ(server.MessageCount(), static_cast<int>(kHostileNames.size())) << queue.output << queue.errors;
    for (int i = 1; i <= server.MessageCount(); ++i) {
        EXPECT_TRUE(Has(server.Summary(i), "mail_from=forms@example.org")) << i;
    }
}

// Without MailFrom the visitor's address is From; a comment or quoted text in it never names the
// envelope sender: that is the address a mail reader shows.
TEST(SenderAttack, WithoutMailFromTheSenderIsTheAddressAMailReaderReads) {
    RealSmtpServer server;
    FormSite site(server.Port());
    int number = 0;
    for (const char* email : {"(<evil@evil.test>)ann@x.org", "ann@x.org(<evil@evil.test>)",
                              "ann@x.org(\"<evil@evil.test>\")", "<ann@x.org>(<evil@evil.test>)"}) {
        fgtest::ProgramResult result = site.Post(Form("Ann", email));
        ASSERT_EQ(server.MessageCount(), ++number) << email << result.output << site.Log();
        const std::string reader = FromAddress(server.Content(number));
        EXPECT_EQ(reader, "ann@x.org") << email;
        EXPECT_TRUE(Has(server.Summary(number), "mail_from=" + reader)) << email;
    }
}

}  // namespace
