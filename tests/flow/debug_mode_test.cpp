/*
 * Checks the dump of form fields and environment that formgate prints when DEBUG_VARIABLES has a
 * value, and what such a run leaves on disk. Each table entry holds a complete request with its
 * expected page, log and settings file, and one loop runs them all, each in a directory of its
 * own. Log stamps differ from run to run, so the log is masked before it is compared. A separate
 * test covers an empty DEBUG_VARIABLES, which leads to ordinary processing.
 */
#include <gtest/gtest.h>

#include "tests/flow/cgi_run.h"
#include "tests/support/file_io.h"

namespace {

using fgtest::CgiRun;

struct DebugCase {
    const char* name;
    CgiRun cgi;
    std::string output;
    const char* logFile;
    std::string log;
    // When empty, the settings file is not compared after the run.
    std::optional<std::string> iniAfter;
};

// CONTENT_LENGTH is dumped even where the request set none, and counts the query still encoded:
// DEBUG_VARIABLES=%3Cb%3E is 16 + 7 = 23 bytes. In the POST case the body takes the place of
// QUERY_STRING, the empty email is filled from defaultemail, and the configured receipt number
// replaces the x that was sent.
const DebugCase kCases[] = {
    {"GET with an empty initialisation file takes every default",
     {"[Quillpost]\n",
      {"REQUEST_METHOD=GET", "QUERY_STRING=name=Jo&debug_variables=1", "PATH=/usr/bin:/bin",
       "http_referer=http://a.example/form`id`"},
      ""},
     "Content-type: text/html; charset=utf-8\n\n"
     "<PRE>\n"
     "Form Data\n---------------------\n"
     "\t[RECIPIENT] = webmaster\n"
     "\t[DEBUG_VARIABLES] = 1\n"
     "\t[NAME] = Jo\n"
     "Environment Variables\n---------------------\n"
     "\t[CONTENT_LENGTH] = 25\n"
     "\t[HTTP_REFERER] = http://a.example/form\n"
     "\t[PATH] = /usr/bin:/bin\n"
     "\t[REQUEST_METHOD] = GET\n"
     "\t[QUERY_STRING_UNESCAPED] = name=Jo&amp;debug_variables=1\n"
     "\t[QUERY_STRING] = name=Jo&amp;debug_variables=1\n"
     "</PRE>\n",
     "HARLON.LOG", "[*] VARIABLE DEBUG MODE\n", std::nullopt},
    {"POST body replaces the query and configuration completes the form",
     {"[Quillpost]\nLOGFILE=cgi.log\nReceiptNumber=41\nDefaultRecipient=desk@example\n",
      {"REQUEST_METHOD=POST", "CONTENT_LENGTH=61", "QUERY_STRING=ignored=1"},
      "email=&defaultemail=a%40b&RECEIPT_NUMBER=x&DEBUG_VARIABLES=on"},
     "Content-type: text/html; charset=utf-8\n\n"
     "<PRE>\n"
     "Form Data\n---------------------\n"
     "\t[DEFAULTEMAIL] = a@b\n"
     "\t[RECIPIENT] = desk@example\n"
     "\t[DEBUG_VARIABLES] = on\n"
     "\t[EMAIL] = a@b\n"
     "\t[RECEIPT_NUMBER] = 41\n"
     "Environment Variables\n---------------------\n"
     "\t[CONTENT_LENGTH] = 61\n"
     "\t[REQUEST_METHOD] = POST\n"
     "\t[QUERY_STRING_UNESCAPED] = email=&amp;defaultemail=a@b&amp;RECEIPT_NUMBER=x&amp;DEBUG_VARIABLES=on\n"
     "\t[QUERY_STRING] = email=&amp;defaultemail=a%40b&amp;RECEIPT_NUMBER=x&amp;DEBUG_VARIABLES=on\n"
     "</PRE>\n",
     "cgi.log", "[*] VARIABLE DEBUG MODE\n",
     "[Quillpost]\nLOGFILE=cgi.log\nReceiptNumber=42\nDefaultRecipient=desk@example\n"},
    {"values are shown as sent, without escaping",
     {"[Quillpost]\nLOGFILE=cgi.log\nLOG_LEVEL=0\n", {"QUERY_STRING=DEBUG_VARIABLES=%3Cb%3E"}, ""},
     "Content-type: text/html; charset=utf-8\n\n"
     "<PRE>\n"
     "Form Data\n---------------------\n"
     "\t[RECIPIENT] = webmaster\n"
     "\t[DEBUG_VARIABLES] = &lt;b&gt;\n"
     "Environment Variables\n---------------------\n"
     "\t[CONTENT_LENGTH] = 23\n"
     "\t[QUERY_STRING_UNESCAPED] = DEBUG_VARIABLES=&lt;b&gt;\n"
     "\t[QUERY_STRING] = DEBUG_VARIABLES=%3Cb%3E\n"
     "</PRE>\n",
     "cgi.log", "", std::nullopt},
};

TEST(DebugMode, DumpsBothMapsLogsAndEndsWithStatusOne) {
    for (const DebugCase& c : kCases) {
        fgtest::TempDir dir;
        fgtest::ProgramResult result = fgtest::RunProgram(fgtest::FormgateRun(dir, c.cgi));
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(result.errors, "") << c.name;
        EXPECT_EQ(fgtest::MaskLogStamps(fgtest::ReadFile(dir / c.logFile)), c.log) << c.name;
        // At LOG_LEVEL=0 the expected log is empty; the file must have been created even so.
        EXPECT_TRUE(fgtest::FileExists(dir / c.logFile)) << c.name;
        // The POST case shows the stored number 41 in its dump and leaves 42 in the file for the
        // next request.
        if (c.iniAfter) {
            EXPECT_EQ(fgtest::ReadFile(dir / "QUILPT.ini"), *c.iniAfter) << c.name;
        }
    }
}

TEST(DebugMode, EmptyDebugValueCountsAsAbsentButConfigurationStillRuns) {
    fgtest::TempDir dir;
    CgiRun cgi{"[Quillpost]\nLOGFILE=cgi.log\nReceiptNumber=7\n", {"QUERY_STRING=DEBUG_VARIABLES=&RECEIPT_NUMBER=1&DISABLE_MAIL=1"},
               ""};
    fgtest::ProgramResult result = fgtest::RunProgram(fgtest::FormgateRun(dir, cgi));
    EXPECT_EQ(result.output.find("<PRE>"), std::string::npos) << result.output;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(fgtest::ReadFile(dir / "cgi.log").find("VARIABLE DEBUG MODE"), std::string::npos);
    // The request's RECEIPT_NUMBER moved the counter from 7 to 8, and the other settings lines are
    // unchanged.
    EXPECT_EQ(fgtest::ReadFile(dir / "QUILPT.ini"), "[Quillpost]\nLOGFILE=cgi.log\nReceiptNumber=8\n");
}

}  // namespace
