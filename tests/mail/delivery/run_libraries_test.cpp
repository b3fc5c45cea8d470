// What a whole formgate run needs of the system's shared libraries: an SMTP host given by name
// resolves through the system's name service (which a fully static program could not be relied
// on to load); a plain mailed submission loads no library for TLS, DKIM, CAPTCHA checks or a
// store, nor the C++ runtime, which is linked into the program; the TLS module is opened when a
// handshake needs it, and its absence is a clear failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/scripted_smtp_server.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

const FormFields kSubmission = {{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"NAME", "Ann"}};

TEST(RunLibraries, AnSmtpHostNameResolves) {
    RealSmtpServer server;
    FormSite site("localhost:" + std::to_string(server.Port()), "");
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
    std::vector<std::string> unwanted = {"libssl", "libcrypto", "libcurl", "libsqlite3", "libpq", "formgate_"};
#ifdef FG_STATIC_CXX_RUNTIME
    unwanted.insert(unwanted.end(), {"libstdc++", "libgcc_s"});
#endif
    for (const std::string& library : unwanted) {
        EXPECT_EQ(result.errors.find("file=" + library), std::string::npos) << library << " was loaded";
    }
}

// A server that offers STARTTLS and agrees to it, but speaks no TLS: the handshake fails either way.
ScriptedSmtpServer StartTlsServer() {
    return ScriptedSmtpServer("220 ready\r\n", {{"EHLO", "250-scripted\r\n250 STARTTLS\r\n"}, {"STARTTLS", "220 go ahead\r\n"}});
}

TEST(RunLibraries, TheTlsModuleIsOpenedForTheHandshake) {
    ScriptedSmtpServer server = StartTlsServer();
    FormSite site("127.0.0.1:" + std::to_string(server.Port()), "SMTP_Security=starttls\n");
    fgtest::ProgramResult result = site.Post(kSubmission, {"LD_DEBUG=files"});
    EXPECT_NE(result.errors.find("formgate_tls_module.so"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("file=libssl.so"), std::string::npos) << result.errors;
}

TEST(RunLibraries, AMissingTlsModuleFailsTheSendWithWhereItWasLookedFor) {
    ScriptedSmtpServer server = StartTlsServer();
    FormSite site("127.0.0.1:" + std::to_string(server.Port()), "SMTP_Security=starttls\n");
    // formgate alone, without its modules beside it.
    fgtest::ProgramRun run = site.PostRun(FormBody(kSubmission));
    run.program = site.Dir() / "formgate";
    std::filesystem::copy_file(fgtest::BinPath("formgate"), run.program);
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    const std::string log = site.Log();
    const std::string program = std::filesystem::canonical(site.Dir().Path());
    EXPECT_NE(log.find("TLS is not available: the module formgate_tls_module.so is not installed (looked in " + program +
                       ", " + program + "/../formgate)"),
              std::string::npos)
        << log;
    EXPECT_NE(result.output.find("Error Sending Email!"), std::string::npos) << result.output;
    EXPECT_TRUE(server.Data().empty());
    EXPECT_TRUE(site.TempFiles().empty());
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
    // Any stream at all links the locale machinery, whose relocations every request pays for.
    for (const char* machinery : {"std::basic_ios<", "std::locale::locale("}) {
        EXPECT_EQ(listing.find(machinery), std::string::npos) << machinery;
    }
}

}  // namespace
