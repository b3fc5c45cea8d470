// The order of the driver's steps as seen from outside: configuration runs before any check, and
// debug mode comes only after the referrer check has let the request through.
#include <gtest/gtest.h>

#include "tests/flow/cgi_run.h"
#include "tests/support/file_io.h"

namespace {

constexpr const char* kIni = "[Quillpost]\nLOGFILE=cgi.log\nReferers=www.example.com\nReceiptNumber=5\n";

TEST(DriverOrder, ReceiptCounterAdvancesBeforeTheReferrerCheck) {
    struct Case {
        const char* name;
        const char* query;
        const char* outputHas;
    } cases[] = {
        {"refused referrer", "RECEIPT_NUMBER=1&DISABLE_MAIL=1",
         "This request was submitted from a Form with Insufficent Permissions."},
        {"debug mode is refused like any request", "RECEIPT_NUMBER=1&DEBUG_VARIABLES=1",
         "This request was submitted from a Form with Insufficent Permissions."},
    };
    for (const Case& c : cases) {
        fgtest::TempDir dir;
        fgtest::CgiRun cgi{kIni, {std::string("QUERY_STRING=") + c.query, "HTTP_REFERER=http://evil.example/f.html"},
                           ""};
        fgtest::ProgramResult result = fgtest::RunProgram(fgtest::FormgateRun(dir, cgi));
        EXPECT_NE(result.output.find(c.outputHas), std::string::npos) << c.name << "\n" << result.output;
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_NE(fgtest::ReadFile(dir / "QUILPT.ini").find("ReceiptNumber=6\n"), std::string::npos) << c.name;
    }
}

}  // namespace
