/*
 * Checks how INI files are read, as single strings, numbers or whole sections, and how one key is
 * written back without disturbing the rest. The reading tests mostly share kSample, whose lines
 * each stand for a parsing rule, while the writing tests compare the complete file before and
 * after. Files are made in temporary directories, so no test depends on what another left behind.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::ProfileSection;

// The quillpost section has 11 entries, counting "Key" and the later "key" separately, and the
// tests below rely on that count and on the positions. "top" stands before any section and
// "Absent" only in [Later], so a lookup that strays outside its section is noticed.
constexpr const char* kSample =
    "; comment line\n"
    "top=outside\n"
    "[Other]\n"
    "Key=other section\n"
    "[ quillpost ]\n"
    "  Key  =   spaced value  \n"
    "Quoted=\"  kept blanks \"\n"
    "Single='x'\n"
    "Mismatched=\"x'\n"
    "Empty=\n"
    "Blank=   \n"
    "Number=  42abc\n"
    "Negative=-7\n"
    "NoDigits=abc\n"
    "Equals=a=b\n"
    "key=second occurrence\n"
    "\n"
    "[Later]\n"
    "Absent=in another section\n";

TEST(ReadProfileString, Table) {
    fgtest::TempDir dir;
    const std::string ini = dir / "QUILPT.ini";
    fgtest::WriteFile(ini, kSample);
    // Quotes go only when both ends match: 'x' becomes x, but "x' keeps both marks. Only the first
    // equals sign separates key from value, so Equals gives a=b.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Quillpost", "KEY", "spaced value"},      // names without regard to case, blanks dropped
        {"QUILLPOST", "key", "spaced value"},      // the first occurrence wins
        {"Quillpost", "Quoted", "  kept blanks "},  // matching quotes removed
        {"Quillpost", "Single", "x"},
        {"Quillpost", "Mismatched", "\"x'"},
        {"Quillpost", "Empty", ""},                // present but empty is not the default
        {"Quillpost", "Blank", ""},
        {"Quillpost", "Equals", "a=b"},
        {"Quillpost", "Absent", "<default>"},
        {"Quillpost", "top", "<default>"},
        {"Other", "key", "other section"},
        {"Missing", "Key", "<default>"},
    };
    for (const Case& c : cases) {
        // The default is a text that does not occur in the sample, which tells a missing key from
        // one with an empty value.
        EXPECT_EQ(platform::ReadProfileString(ini, c.section, c.key, "<default>"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST(ReadProfileString, MissingFileAndCrLfLinesAndLongValues) {
    fgtest::TempDir dir;
    EXPECT_EQ(platform::ReadProfileString(dir / "none.ini", "S", "K", "dflt"), "dflt");
    fgtest::WriteFile(dir / "crlf.ini", "[S]\r\nK=v\r\nL=" + std::string(400, 'x') + "\r\n");
    // The CR before the line end must not become part of the value, or this would read "v\r".
    EXPECT_EQ(platform::ReadProfileString(dir / "crlf.ini", "s", "k", ""), "v");
    // Results are limited to 259 characters: the stored 400 are cut to that, and so is the default
    // of 300 in the next check.
    EXPECT_EQ(platform::ReadProfileString(dir / "crlf.ini", "S", "L", ""), std::string(259, 'x'));
    EXPECT_EQ(platform::ReadProfileString(dir / "crlf.ini", "S", "M", std::string(300, 'd')), std::string(259, 'd'));
}

TEST(ReadProfileSections, EverySectionInFileOrder) {
    fgtest::TempDir dir;
    const std::string ini = dir / "QUILPT.ini";
    fgtest::WriteFile(ini, kSample);
    const std::vector<ProfileSection> sections = platform::ReadProfileSections(ini);
    ASSERT_EQ(sections.size(), 3u) << "the key before any section belongs to none";
    EXPECT_EQ(sections[0].name, "Other");
    EXPECT_EQ(sections[1].name, "quillpost") << "blanks inside the brackets dropped";
    ASSERT_EQ(sections[1].entries.size(), 11u);
    EXPECT_EQ(sections[1].entries[0].key, "Key");
    EXPECT_EQ(sections[1].entries[0].value, "spaced value");
    // Index 10 is the last of the 11 entries; a lookup with ReadProfileString would give the first
    // one's "spaced value" instead.
    EXPECT_EQ(sections[1].entries[10].value, "second occurrence") << "every entry, the repeated key too";
    EXPECT_EQ(sections[2].entries.size(), 1u);
    // The section is found without regard to case, although its stored name is in lower case.
    EXPECT_EQ(platform::ReadProfileSection(ini, "QUILLPOST").size(), 11u);
    EXPECT_TRUE(platform::ReadProfileSections(dir / "absent.ini").empty());
}

TEST(ReadProfileInt, Table) {
    fgtest::TempDir dir;
    const std::string ini = dir / "QUILPT.ini";
    fgtest::WriteFile(ini, kSample);
    // Leading digits count and the rest is dropped, so 42abc gives 42. A key that is present
    // without digits gives 0; the default 99 is for a missing key only.
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Number", 42}, {"Negative", -7}, {"NoDigits", 0}, {"Empty", 0}, {"Absent", 99}};
    for (const Case& c : cases) EXPECT_EQ(platform::ReadProfileInt(ini, "Quillpost", c.key, 99), c.expected) << c.key;
}

TEST(WriteProfileString, Table) {
    // Each row writes the value 2. A replacement keeps the text up to the equals sign, so "
    // receiptnumber = 41 " becomes "  receiptnumber =2". A new key goes before the blank line that
    // closes its section, and a last line without a newline gets one before a section is added.
    struct Case {
        const char* name;
        const char* before;  // null: no file
        const char* section;
        const char* key;
        const char* after;
    } cases[] = {
        {"creates the file", nullptr, "Quillpost", "ReceiptNumber", "[Quillpost]\nReceiptNumber=2\n"},
        {"replaces the value and keeps the key's spelling", "; c\n[quillpost]\n  receiptnumber = 41 \nX=1\n",
         "Quillpost", "ReceiptNumber", "; c\n[quillpost]\n  receiptnumber =2\nX=1\n"},
        {"adds the key at the end of its section", "[Quillpost]\nSMTP=m\n\n[Next]\nA=1\n", "Quillpost",
         "ReceiptNumber", "[Quillpost]\nSMTP=m\nReceiptNumber=2\n\n[Next]\nA=1\n"},
        {"adds the section", "[Other]\nA=1", "Quillpost", "ReceiptNumber",
         "[Other]\nA=1\n[Quillpost]\nReceiptNumber=2\n"},
        {"keeps CR LF lines", "[Quillpost]\r\nReceiptNumber=1\r\nSMTP=m\r\n", "Quillpost", "ReceiptNumber",
         "[Quillpost]\r\nReceiptNumber=2\r\nSMTP=m\r\n"},
    };
    for (const Case& c : cases) {
        // A directory for each row ensures that the row without a file really starts with none.
        fgtest::TempDir dir;
        const std::string ini = dir / "QUILPT.ini";
        if (c.before != nullptr) fgtest::WriteFile(ini, c.before);
        std::string error;
        EXPECT_TRUE(platform::WriteProfileString(ini, c.section, c.key, "2", error)) << c.name << ": " << error;
        EXPECT_EQ(fgtest::ReadFile(ini), c.after) << c.name;
    }
}

TEST(WriteProfileString, KeepsTheModeAndFollowsALink) {
    fgtest::TempDir dir;
    const std::string real = dir / "real.ini";
    fgtest::WriteFile(real, "[S]\nK=1\n");
    // 0640 is neither the 0600 that mkstemp gives nor the usual 0644, so a file replaced without
    // carrying its mode over would show.
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), (dir / "link.ini").c_str()), 0);
    std::string error;
    ASSERT_TRUE(platform::WriteProfileString(dir / "link.ini", "S", "K", "2", error)) << error;
    EXPECT_EQ(fgtest::ReadFile(real), "[S]\nK=2\n");
    struct stat info {};
    // lstat examines the link itself, which must not have been replaced by a regular file; the
    // stat further down examines the target.
    ASSERT_EQ(lstat((dir / "link.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WriteProfileString, FailureLeavesTheFileAndSaysWhy) {
    fgtest::TempDir dir;
    fgtest::WriteFile(dir / "plain", "x");
    // Both paths fail for root as well, which a directory merely lacking write permission would
    // not.
    struct Case {
        std::string path;
        std::string named;  // the error names this path
    } cases[] = {
        {"/proc/version", "/proc/"},               // no temporary file can be made beside it
        {dir / "plain/QUILPT.ini", dir / "plain"},  // a file where a directory should be
    };
    for (const Case& c : cases) {
        // The content is read first so that the failed write can be shown to have changed nothing.
        std::string before = fgtest::ReadFile(c.path);
        std::string error;
        EXPECT_FALSE(platform::WriteProfileString(c.path, "S", "K", "2", error)) << c.path;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(fgtest::ReadFile(c.path), before) << c.path;
    }
}

}  // namespace
