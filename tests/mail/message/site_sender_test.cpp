// The site's own sender: From with the visitor's name, Reply-To only for a plausible address, and
// the body form (labels and encoding) chosen from the body's bytes.
#include <gtest/gtest.h>

#include "formgate/mail/message/body_form.h"
#include "formgate/mail/message/site_sender.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

// Each row pairs a visitor's name and address with the exact header lines expected. The third is
// the attack on headers: outer blanks go, CR and LF each become a space, and the comma and quotes
// force a quoted name, so "Bcc: x@y" stays inside From. An address with no at sign, two of them, a
// comma list or a line break gives no Reply-To.
TEST(SiteSender, FromIsTheSiteWithTheVisitorsName) {
    struct {
        const char* name;
        const char* email;
        const char* lines;
    } cases[] = {
        {"Ann Lee", "ann@x.org", "From: Ann Lee <forms@example.org>\nReply-To: ann@x.org\n"},
        {"", "ann@x.org", "From: forms@example.org\nReply-To: ann@x.org\n"},
        {"  Lee, Ann \"A\"\r\nBcc: x@y ", "", "From: \"Lee, Ann \\\"A\\\"  Bcc: x@y\" <forms@example.org>\n"},
        {"Zo\xC3\xAB", "zoe at x.org", "From: Zo\xC3\xAB <forms@example.org>\n"},
        {"Ann", "a@b@c", "From: Ann <forms@example.org>\n"},
        {"Ann", "ann@x.org, evil@y.org", "From: Ann <forms@example.org>\n"},
        {"Ann", "ann@x.org\r\nBcc: evil@y.org", "From: Ann <forms@example.org>\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeSiteSenderLines("forms@example.org", c.name, c.email), c.lines) << c.name;
}

// The name is 2000 bytes and the rest of the line with its newline 27. With at most 2000 bytes in
// all, 1973 are left for the name, an odd number, so a cut between letters keeps no more than
// 1972.
TEST(SiteSender, ALongNameIsCutBetweenCharactersToFitTheLine) {
    std::string name;
    for (int i = 0; i < 1000; ++i) name += "\xC3\xAB";
    std::string lines = ComposeSiteSenderLines("forms@example.org", name, "");
    EXPECT_LE(lines.size() - 1, 1999u);
    EXPECT_TRUE(lines.ends_with(" <forms@example.org>\n"));
    // What remains after taking off the fixed text is the name alone. Its letters are two bytes
    // each, so an odd remainder means a cut inside one.
    EXPECT_EQ((lines.size() - std::string("From:  <forms@example.org>\n").size()) % 2, 0u) << "a letter was split";
}

// A line of 998 bytes without its line end still goes as 7bit, while 999 needs quoted-printable
// even in pure ASCII. The third row has non-ASCII bytes but no charset to name them by, and keeps
// the us-ascii label and 7bit.
TEST(BodyForm, PlainAsciiStaysSevenBitElseQuotedPrintable) {
    struct {
        std::string body;
        const char* charset;
        const char* label;
        const char* encoding;
    } cases[] = {
        {"NAME:  Ann\r\n", "utf-8", "us-ascii", "7bit"},
        {"NAME:  Zo\xC3\xAB\n", "utf-8", "utf-8", "quoted-printable"},
        {"NAME:  Zo\xC3\xAB\n", "", "us-ascii", "7bit"},
        {std::string(998, 'a') + "\r\n", "utf-8", "us-ascii", "7bit"},
        {std::string(999, 'a') + "\n", "", "us-ascii", "quoted-printable"},
        {std::string(999, '\xE9') + "\n", "iso-8859-1", "iso-8859-1", "quoted-printable"},
    };
    for (const auto& c : cases) {
        fgtest::TempDir dir;
        fgtest::WriteFile(dir / "body", c.body);
        BodyForm form = ChooseBodyForm(dir / "body", c.charset);
        EXPECT_EQ(form.charset, c.label) << c.body.substr(0, 20);
        EXPECT_EQ(form.transferEncoding, c.encoding) << c.body.substr(0, 20);
    }
}

}  // namespace
