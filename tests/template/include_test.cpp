/*
 * Expands templates that include other files by +path+ and checks both the text written and the
 * state left behind. The tests put their parts into a TempDir where they need files, build a
 * request with MakeRequest and compare the whole result of Expand. That result ends with the line
 * feed of the outer template's own last line.
 */
#include "formgate/template/template_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "formgate/request/cgi_request.h"
#include "formgate/template/pending_attachment.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/template/request_fixture.h"

namespace {

const std::string kLimitMessage = "\nInclude Nesting Limit Exceeded.\n";

TEST(Includes, SelfIncludeStopsAtTheDepthLimit) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "self", "x+" + (dir / "self") + "+\n");
    auto request = fgtest::MakeRequest("");
    // Nine nested copies each write their x before the next include is refused with the message.
    // Then the nine copies and the outer template each end their line, which makes ten line feeds.
    const std::string expected = std::string(9, 'x') + kLimitMessage + std::string(10, '\n');
    EXPECT_EQ(fgtest::Expand(*request, "+" + (dir / "self") + "+"), expected);
    // The depth counter is back at 0: the same expansion gives the same output again.
    EXPECT_EQ(fgtest::Expand(*request, "+" + (dir / "self") + "+"), expected);
}

TEST(Includes, MissingIncludeWritesItsMessage) {
    auto request = fgtest::MakeRequest("");
    EXPECT_EQ(fgtest::Expand(*request, "a+/nonexistent/missing.htm+b"), "a\nCould not include template.\nb\n");
}

TEST(Includes, OnlyRegularFilesAreTemplates) {
    fgtest::TempDir dir;
    // Opening a pipe without a writer for reading would normally block, and /dev/zero has no end,
    // so an include that accepted either could hang the test.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    auto request = fgtest::MakeRequest("");
    for (const std::string& path : {dir.Path(), dir / "pipe", std::string("/dev/zero")}) {
        EXPECT_EQ(fgtest::Expand(*request, "+" + path + "+"), "\nCould not include template.\n\n") << path;
    }
}

TEST(Includes, IncludedTemplateSharesVariablesNotBlocks) {
    fgtest::TempDir dir;
    // The included file opens a block it never closes and computes a variable.
    fgtest::WriteFile(dir / "part", "#T,=,7#[A=2]{in");
    auto request = fgtest::MakeRequest("");
    // A is 1, so the part's [A=2] block is suppressed, along with its line feed. The ">" after the
    // include still appears, so the open block stayed in the part, while T arrives as 7.00.
    request->SetFormValue("A", "1");
    EXPECT_EQ(fgtest::Expand(*request, "<+" + (dir / "part") + "+>%T%"), "<>7.00\n");
}

TEST(Includes, RelativePathsResolveAgainstTheWorkingDirectory) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "header.htm", "Head %NAME%\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process, so it is restored before the output is
    // checked and later tests start where they expect.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    auto request = fgtest::MakeRequest("name=Ann");
    const std::string output = fgtest::Expand(*request, "+header.htm+body");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(output, "Head Ann\nbody\n");
}

TEST(Includes, IncludeClearsThePendingAttachment) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "empty.htm", "");
    auto request = fgtest::MakeRequest("");
    // The order decides: an include after the directive clears the path, while a directive after
    // the include, as in the second expansion, keeps it.
    fgtest::Expand(*request, "*/srv/price.txt*+" + (dir / "empty.htm") + "+");
    EXPECT_EQ(TakePendingAttachmentPath(), "");
    fgtest::Expand(*request, "+" + (dir / "empty.htm") + "+*/srv/price.txt*");
    EXPECT_EQ(TakePendingAttachmentPath(), "/srv/price.txt");
}

}  // namespace
