/*
 * Checks how a template takes in another file, named by a path between two plus signs. Most tests
 * expand a short text with Expand and compare the exact output; two others open files through
 * IncludedTexts, which keeps small texts for reuse. The expected outputs carry a line feed after a
 * last line even where the template text has none.
 */
#include "formgate/template/template_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "formgate/request/cgi_request.h"
#include "formgate/template/included_texts.h"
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
    // Nine nested copies each write an x before the next include is refused. On the way back those
    // nine lines and the outer text each end with a line feed, which makes ten.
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
    // A fifo without a writer blocks a plain open for reading, and /dev/zero has no end, so an
    // engine that tried to read them could hang.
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
    request->SetFormValue("A", "1");
    // A is 1, so the block for A=2 is skipped and "in" is not written. The ">" after the include
    // still appears, so the open block ends with its file, while T lives on and prints as 7.00.
    EXPECT_EQ(fgtest::Expand(*request, "<+" + (dir / "part") + "+>%T%"), "<>7.00\n");
}

TEST(Includes, RelativePathsResolveAgainstTheWorkingDirectory) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "header.htm", "Head %NAME%\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    auto request = fgtest::MakeRequest("name=Ann");
    const std::string output = fgtest::Expand(*request, "+header.htm+body");
    // The working directory belongs to the whole process, so it is restored before the comparison
    // and before `dir` is removed.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(output, "Head Ann\nbody\n");
}

TEST(Includes, IncludeClearsThePendingAttachment) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "empty.htm", "");
    auto request = fgtest::MakeRequest("");
    // The order within the text decides: a path named before the include is gone afterwards, while
    // one named after it, as in the second expansion, stays pending.
    fgtest::Expand(*request, "*/srv/price.txt*+" + (dir / "empty.htm") + "+");
    EXPECT_EQ(TakePendingAttachmentPath(), "");
    fgtest::Expand(*request, "+" + (dir / "empty.htm") + "+*/srv/price.txt*");
    EXPECT_EQ(TakePendingAttachmentPath(), "/srv/price.txt");
}

// The whole text of a stream, which is then closed.
std::string ReadAll(std::FILE* stream) {
    std::string text;
    // An int can tell the byte 0xFF from EOF, which a char could not.
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    std::fclose(stream);
    return text;
}

TEST(Includes, APageReadsAFileItIncludesOnce) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "part", "kept\r\n");
    IncludedTexts texts;
    ASSERT_EQ(ReadAll(texts.Open(dir / "part")), "kept\r\n");
    // Gone from the disk, the part is still the page's: it is not opened again.
    ASSERT_EQ(unlink((dir / "part").c_str()), 0);
    std::FILE* again = texts.Open(dir / "part");
    // This has to stop the test on null, because ReadAll would pass the stream straight to fgetc.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again), "kept\r\n");
}

TEST(Includes, FilesWithoutASmallKnownSizeAreReadAtEachInclude) {
    struct Case {
        std::string name;
        std::string text;
    } cases[] = {
        {"large", std::string(kMaxKeptInclude + 1, 'x')},
        {"empty", ""},  // as a file of the /proc kind shows no size
    };
    fgtest::TempDir dir;
    IncludedTexts texts;
    for (const Case& c : cases) {
        fgtest::WriteFile(dir / c.name, c.text);
        std::FILE* first = texts.Open(dir / c.name);
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_EQ(ReadAll(first), c.text) << c.name;
        ASSERT_EQ(unlink((dir / c.name).c_str()), 0);
        // With the file unlinked, a null stream proves that the first Open kept no copy. The large
        // case is just one byte over the limit.
        EXPECT_EQ(texts.Open(dir / c.name), nullptr) << c.name;
    }
}

TEST(Includes, EveryPageReadsItsIncludesAnew) {
    fgtest::TempDir dir;
    auto request = fgtest::MakeRequest("");
    fgtest::WriteFile(dir / "part", "one");
    // Each include gives "one" and a line feed, and the last line feed ends the outer text. The
    // same request then sees "two", so kept texts do not outlast one expansion.
    EXPECT_EQ(fgtest::Expand(*request, "+" + (dir / "part") + "++" + (dir / "part") + "+"), "one\none\n\n");
    fgtest::WriteFile(dir / "part", "two");
    EXPECT_EQ(fgtest::Expand(*request, "+" + (dir / "part") + "+"), "two\n\n");
}

TEST(Includes, ALargeIncludeRepeatedInAPageIsWrittenWhole) {
    fgtest::TempDir dir;
    std::string part;
    while (part.size() <= kMaxKeptInclude) part += "line %N%\n";
    fgtest::WriteFile(dir / "part", part);
    auto request = fgtest::MakeRequest("N=7");
    std::string once;
    for (std::size_t lines = std::count(part.begin(), part.end(), '\n'); lines > 0; --lines) once += "line 7\n";
    // The part is larger than what is kept, so it has to be read from disk twice. The line feed
    // after each copy belongs to the outer text's own two lines.
    EXPECT_EQ(fgtest::Expand(*request, "+" + (dir / "part") + "+\n+" + (dir / "part") + "+"), once + "\n" + once + "\n");
}

}  // namespace
