// What the Sendmail and PGP programs inherit, tried from outside: a whole formgate run under a
// web server's environment full of the visitor's headers (and a PATH, HOME and loader path of
// the web server's), with stand-ins that record the environment they were started with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/mail/form_site.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// A program that writes the environment it was started with (as the kernel handed it over,
// one entry a line) to FILE.env, then does its work.
void WriteRecorder(const std::string& path, const std::string& work) {
    fgtest::WriteFile(path, "#!/bin/sh\ntr '\\000' '\\n' < /proc/$$/environ > \"$0.env\"\n" + work);
    chmod(path.c_str(), 0755);
}

std::vector<std::string> Entries(const std::string& text) {
    std::vector<std::string> entries;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        entries.push_back(text.substr(start, end - start));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ChildEnvironment, TheSendmailAndPgpProgramsGetAFixedEnvironmentWithNothingOfTheRequest) {
    RefusingPort unused;
    fgtest::TempDir programs;
    const std::string sendmail = programs / "sendmail";
    WriteRecorder(sendmail, "cat > /dev/null\n");
    WriteRecorder(programs / "pgp", "cat\n");
    FormSite site("127.0.0.1:" + std::to_string(unused.Port()),
                  "Sendmail=" + sendmail + "\nPGP_Path=" + programs.Path() + "/\n");
    const std::vector<std::string> hostile = {
        "HTTP_USER_AGENT=() { :; }; echo owned",
        "HTTP_X_FORWARDED_FOR=127.0.0.1",
        "HTTP_PROXY=http://evil.test:3128",
        "HTTP_COOKIE=session=secret",
        "QUERY_STRING=a=1&b=2",
        "REMOTE_ADDR=192.0.2.9",
        "PATH=" + site.Dir().Path() + ":/usr/bin:/bin",
        "HOME=" + site.Dir().Path(),
        "LD_LIBRARY_PATH=" + site.Dir().Path(),
        "IFS=x",
        "LANG=C.UTF-8",
        "LC_ALL=C",
        "PGPPATH=/var/lib/site-keys",
    };
    fgtest::ProgramResult result = site.Post(
        {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"PGP_TARGET", "bob"}, {"NAME", "Ann"}}, hostile);
    ASSERT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output << site.Log();
    passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const std::vector<std::string> expected = {"HOME=" + std::string(user->pw_dir), "LANG=C.UTF-8", "LC_ALL=C",
                                               "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "PGPPATH=/var/lib/site-keys"};
    for (const std::string& program : {sendmail, programs / "pgp"}) {
        ASSERT_TRUE(fgtest::FileExists(program + ".env")) << program << " did not run\n" << site.Log();
        EXPECT_EQ(Entries(fgtest::ReadFile(program + ".env")), expected) << program;
    }
}

// Without PGPPATH, LANG and LC_ALL in formgate's environment, the children get none either.
TEST(ChildEnvironment, WhatFormgateLacksTheProgramsLackToo) {
    RefusingPort unused;
    FormSite site("127.0.0.1:" + std::to_string(unused.Port()), "");
    const std::string sendmail = site.Dir() / "sendmail";
    WriteRecorder(sendmail, "cat > /dev/null\n");
    site.AddSettings("Sendmail=" + sendmail + "\n");
    fgtest::ProgramResult result = site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}},
                                             {"HTTP_ACCEPT_LANGUAGE=de", "HTTP_HOST=www.example.com"});
    ASSERT_NE(result.output.find("Form Sent Successfully"), std::string::npos) << result.output << site.Log();
    std::vector<std::string> names;
    for (const std::string& entry : Entries(fgtest::ReadFile(sendmail + ".env"))) names.push_back(entry.substr(0, entry.find('=')));
    EXPECT_EQ(names, (std::vector<std::string>{"HOME", "PATH"}));
}

}  // namespace
