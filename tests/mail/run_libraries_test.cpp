// What a whole formgate run needs of the system's shared libraries: an SMTP host given by name
// resolves through the system's name service (which a fully static program could not be relied
// on to load), and a plain mailed submission loads no library for TLS, DKIM or CAPTCHA checks,
// nor the C++ runtime, which is linked into the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

// The site's settings with the SMTP host named instead of given as an address.
void NameTheSmtpHost(const FormSite& site, const std::string& host) {
    std::string ini = fgtest::ReadFile(site.Dir() / "QUILPT.ini");
    ini = std::regex_replace(ini, std::regex("SMTP=127\\.0\\.0\\.1:"), "SMTP=" + host + ":");
    fgtest::WriteFile(site.Dir() / "QUILPT.ini", ini);
}

const FormFields kSubmission = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}};

TEST(RunLibraries, AnSmtpHostNameResolves) {
    RealSmtpServer server;
    FormSite site(server.Port());
    NameTheSmtpHost(site, "localhost");
    fgtest::ProgramResult result = site.Post(kSubmission);
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    EXPECT_TRUE(Has(server.Summary(1), "rcpt=bob@y.org"));
}

TEST(RunLibraries, APlainMailedSubmissionLoadsNoOptionalLibrary) {
    RealSmtpServer server;
    FormSite site(server.Port());
    // The dynamic loader lists on standard error every file it maps, in this process and its children.
    fgtest::ProgramResult result = site.Post(kSubmission, {"LD_DEBUG=files"});
    ASSERT_EQ(server.MessageCount(), 1) << result.output << site.Log();
    ASSERT_NE(result.errors.find("file=libc.so.6"), std::string::npos) << "no loader listing: " << result.errors;
    std::vector<std::string> unwanted = {"libssl", "libcrypto", "libcurl", "formgate_"};
#ifdef FG_STATIC_CXX_RUNTIME
    unwanted.insert(unwanted.end(), {"libstdc++", "libgcc_s"});
#endif
    for (const std::string& library : unwanted) {
        EXPECT_EQ(result.errors.find("file=" + library), std::string::npos) << library << " was loaded";
    }
}

TEST(RunLibraries, NoStreamLibraryStartUp) {
    // Every translation unit that includes <iostream> constructs the streams at start-up.
    FILE* symbols = popen(("nm -C '" + fgtest::BinPath("formgate") + "' 2>&1").c_str(), "r");
    ASSERT_NE(symbols, nullptr);
    std::string listing;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, symbols)) > 0;) listing.append(buffer, n);
    ASSERT_EQ(pclose(symbols), 0) << listing;
    EXPECT_EQ(listing.find("std::ios_base::Init::Init()"), std::string::npos);
}

}  // namespace
