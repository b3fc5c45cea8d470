// The formats that make a message with any text acceptable to mail software: quoted-printable
// bodies, RFC 2047 encoded words and folded header fields, judged by Python's email package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formgate/mail/message/encoded_word.h"
#include "formgate/mail/message/header_folding.h"
#include "formgate/mail/message/quoted_printable.h"
#include "tests/mail/in_pieces.h"
#include "tests/mail/python_oracle.h"

namespace {

// Byte 0 is included, so the result must be handled by its size and not as a C string.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Splits at each end mark and leaves the marks out. Empty lines in between are kept, but text that
// ends in a mark gives no extra empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
        lines.push_back(text.substr(start, at - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string EncodeQuotedPrintable(const std::string& bytes, std::size_t piece) {
    return StreamInPieces<QuotedPrintableEncoder>(bytes, piece);
}

// Each text is encoded in pieces of 1, 7 and 1,999 bytes and must decode to the same result. With
// pieces of one byte, CR and LF always arrive apart, and so do a blank and the line end after it,
// so the encoder has to remember what it saw last.
TEST(QuotedPrintable, DecodesToTheSameBytesAndKeepsLinesShort) {
    const std::string longLine(2000, 'x');
    const std::string cases[] = {
        "plain text\n",
        "Zo\xC3\xAB \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC\n",
        AllBytes(),
        "trailing blank \nand tab\t\nat the end ",
        "CR LF\r\nlone CR\rend\r",
        ".starts with a dot\n=equals=\n",
        longLine + "\n" + longLine,
        std::string(500, '\xE9') + "\n",
        "",
    };
    for (const std::string& bytes : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1999}}) {
            std::string encoded = EncodeQuotedPrintable(bytes, piece);
            for (const std::string& line : Lines(encoded, "\n")) {
                EXPECT_LE(line.size(), kMaxQuotedPrintableLine) << line;
                // Tabs and lone CRs fail this too, so they must be sent encoded. Bytes beyond
                // ASCII fail whether char is signed or not.
                for (char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << "raw byte " << int(c) << " in " << line;
            }
            // Python decodes the lines as a mail reader gets them; line breaks read back as LF.
            std::string decoded = RunPython(
                "import quopri,sys; sys.stdout.buffer.write(quopri.decodestring(sys.stdin.buffer.read()))", encoded);
            // CR LF reads back as LF, a lone CR is kept, and a last line without an end gets one:
            // "CR LF\r\nlone CR\rend\r" is expected as "CR LF\nlone CR\rend\r\n". Empty input
            // stays empty.
            std::string expected;
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
                expected += bytes[i];
            }
            if (!expected.empty() && expected.back() != '\n') expected += '\n';  // the last line is ended
            EXPECT_EQ(decoded, expected) << "piece " << piece << ": " << encoded.substr(0, 300);
        }
    }
}

TEST(QuotedPrintable, ReadableTextStaysReadable) {
    EXPECT_EQ(EncodeQuotedPrintable("NAME:  Zo\xC3\xAB\n", 1999), "NAME:  Zo=C3=AB\n");
    EXPECT_EQ(EncodeQuotedPrintable("a b \n", 1999), "a b=20\n");
    // The "=" of the soft line break counts towards the line: 75 letters and the sign make 76
    // characters, and the other 5 letters follow.
    EXPECT_EQ(EncodeQuotedPrintable(std::string(80, 'a'), 1999), std::string(75, 'a') + "=\n" + std::string(5, 'a') + "\n");
}

// Python's reading of a header block, with policy=default: each field's decoded value.
std::string DecodedValue(const std::string& field) {
    // The added CR LF is the empty line that ends the header block. The script writes an LF after
    // each value, which is why callers expect one.
    return RunPython(
        "import sys, email, email.policy\n"
        "m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)\n"
        "for k, v in m.items(): sys.stdout.write(str(v) + '\\n')\n",
        field + "\r\n");
}

struct FieldCase {
    const char* title;
    std::string name;
    std::string value;
    std::string charset;
    std::string decoded;  // Python's value of the field
};

// Each field is checked three ways: every line is within the limit, every further line starts with
// a blank, and Python reads the original value back. The blank matters because a line without it
// would be taken as a new field.
TEST(HeaderFolding, EveryLineFitsAndTheValueReadsBack) {
    const std::string cjk = "\xE6\x9D\xB1\xE4\xBA\xAC";
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string words;
    // The text ends in a blank, and the expected value does too, so folding may not lose it.
    for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
    std::string manyCjk;
    // This makes 2,000 characters, or 6,000 bytes, without a blank to fold at, so the value has to
    // be split between encoded words.
    for (int i = 0; i < 2000 / 2; ++i) manyCjk += cjk;
    std::string recipients;
    for (int i = 0; i < 120; ++i) recipients += (i ? ", " : "") + std::string("person") + std::to_string(i) + "@example.org";
    // With "Subject: " in front the line would be 1,999 characters long, and there is no blank to
    // break it at. It must fold even when no charset is given.
    const std::string unbroken(1990, 'x');
    const FieldCase cases[] = {
        {"ASCII subject", "Subject", "Order 12", "utf-8", "Order 12"},
        {"Latin-1 letters", "Subject", "Zo\xC3\xAB M\xC3\xBCller", "utf-8", "Zo\xC3\xAB M\xC3\xBCller"},
        {"CJK", "Subject", "\xE6\x9D\xB1\xE4\xBA\xAC " + cjk, "utf-8", cjk + " " + cjk},
        {"emoji", "Subject", "hi " + emoji + emoji, "utf-8", "hi " + emoji + emoji},
        {"long CJK without blanks", "Subject", manyCjk, "utf-8", manyCjk},
        {"long ASCII with blanks", "Subject", words, "utf-8", words},
        {"long ASCII without blanks", "Subject", unbroken, "utf-8", unbroken},
        {"long ASCII without blanks, no charset", "Subject", unbroken, "", unbroken},
        {"display name", "From", "\"Zo\xC3\xAB \\\"Z\\\" M\xC3\xBCller\" <site@example.org>", "utf-8",
         "\"Zo\xC3\xAB \\\"Z\\\" M\xC3\xBCller\" <site@example.org>"},
        {"long recipient list", "To", recipients, "utf-8", recipients},
    };
    for (const FieldCase& c : cases) {
        std::string field = FoldHeaderField(c.name, c.value, c.charset);
        ASSERT_TRUE(field.ends_with("\r\n")) << c.title;
        std::vector<std::string> lines = Lines(field, "\r\n");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), kMaxMessageLine) << c.title;
            if (i > 0) {
                EXPECT_TRUE(lines[i][0] == ' ') << c.title << ": continuation " << lines[i];
            }
        }
        // With a charset the whole field must be ASCII. The cast keeps bytes from 0x80 up from
        // comparing as negative numbers where char is signed.
        for (char ch : field) {
            if (!c.charset.empty() || c.value.find('\x80') == std::string::npos) {
                EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80) << c.title << ": raw byte in " << field;
            }
        }
        EXPECT_EQ(DecodedValue(field), c.decoded + "\n") << c.title << ":\n" << field;
    }
}

TEST(HeaderFolding, TodaysBytesWithoutACharsetAndForShortValues) {
    EXPECT_EQ(FoldHeaderField("Subject", "Zo\xC3\xAB", ""), "Subject: Zo\xC3\xAB\r\n");
    EXPECT_EQ(FoldHeaderField("From", "Zo\xC3\xAB <site@example.org>", ""), "From: Zo\xC3\xAB <site@example.org>\r\n");
    // The 9 characters of "Subject: " and these 989 make exactly 998, the longest line that is
    // sent unfolded.
    std::string subject(989, 'a');
    EXPECT_EQ(FoldHeaderField("Subject", subject, "utf-8"), "Subject: " + subject + "\r\n") << "998 characters fit";
    // Addresses are never encoded; a list folds after its commas, each address whole.
    std::string list;
    // Each address ends in ".org", so a line ending in anything else would have been broken inside
    // an address.
    for (int i = 0; i < 80; ++i) list += (i ? ", " : "") + std::string("someone") + std::to_string(i) + "@example.org";
    for (const std::string& line : Lines(FoldHeaderField("To", list, "utf-8"), "\r\n")) {
        EXPECT_TRUE(line.ends_with(".org,") || line.ends_with(".org")) << line;
    }
    EXPECT_EQ(FoldHeaderField("To", "J\xC3\xBCrg@example.org", "utf-8"), "To: J\xC3\xBCrg@example.org\r\n");
}

// The text repeats characters of 4, 2 and 3 bytes, so cutting at a fixed number of bytes would
// soon fall inside one. The 20 is the room left for the first word, which has to share its line
// with the field name; later words may use the full length.
TEST(EncodedWords, WordsAreShortAndNeverSplitACharacter) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xC3\xAB" : "\xE6\x9D\xB1";
    std::vector<std::string> words = EncodeWords(text, "utf-8", 20);
    ASSERT_GT(words.size(), 1u);
    EXPECT_LE(words[0].size(), 20u);
    // In w[10:-2] the 10 characters of "=?utf-8?B?" and the closing "?=" are cut off. Each word is
    // decoded by itself, because a reader may not join the bytes of neighbouring words to complete
    // a character.
    std::string script =
        "import sys, base64\n"
        "for w in sys.stdin.read().split():\n"
        "    base64.b64decode(w[10:-2]).decode('utf-8')\n"  // fails on a split character
        "    print(len(w))\n";
    std::string joined;
    for (const std::string& word : words) joined += word + "\n";
    for (const std::string& length : Lines(RunPython(script, joined), "\n")) EXPECT_LE(std::stoul(length), kMaxEncodedWord);
}

}  // namespace
