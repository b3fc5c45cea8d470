// The rules both programs share: which stored names become paths below the target, how names are
// shown on a terminal, and which MS-DOS date and time words name a real time.
#include <gtest/gtest.h>

#include <ctime>

#include "cabinet/display_name.h"
#include "cabinet/dos_time.h"
#include "cabinet/posix/safe_path.h"

namespace {

TEST(RelativePathOf, KeepsNamesInsideTheTarget) {
    const std::pair<const char*, const char*> cases[] = {
        {"README.TXT", "README.TXT"},
        {"Harlon\\Templates\\Mailer\\thanks.htm", "Harlon/Templates/Mailer/thanks.htm"},
        {"a..b\\..c", "a..b/..c"},
        {"dir\\.\\x", "dir/x"},
        {"dir\\\\x", "dir/x"},
        {"..\\escape", ""},
        {"dir\\..\\..\\escape", ""},
        {"dir\\..", ""},
        {"\\absolute", ""},
        {"/absolute", ""},
        {"dir\\", ""},
        {".", ""},
        {"", ""},
    };
    for (const auto& [stored, local] : cases)
        EXPECT_EQ(cabposix::RelativePathOf(stored).value_or(""), local) << stored;
    EXPECT_EQ(cabposix::RelativePathOf("Docs\\README.TXT", true), "docs/readme.txt");
}

TEST(CabDisplayName, ShowsControlCharactersAndBrokenUtf8AsHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"evil\x1b]0;owned\x07.txt", "evil\\x1B]0;owned\\x07.txt"},
        {"tab\there\nnewline\x7f", "tab\\x09here\\x0Anewline\\x7F"},
        {"gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", "gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"},  // UTF-8 stays
        {"c1 \xc2\x9b" "31m", "c1 \\xC2\\x9B31m"},      // U+009B is the 8-bit control sequence introducer
        {"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},     // not UTF-8
        {"cut \xe2\x82", "cut \\xE2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(CabDisplayName(name), shown) << name;
}

TEST(DosDateTime, ReadsValidWordsAsLocalTime) {
    constexpr uint16_t kDate = (45 << 9) | (3 << 5) | 14;  // 2025-03-14
    constexpr uint16_t kTime = (15 << 11) | (9 << 5) | 13;  // 15:09:26
    const struct {
        uint16_t date, time;
        const char* text;  // "-" for words that name no time
    } cases[] = {
        {kDate, kTime, "2025-03-14 15:09:26"},
        {(0 << 9) | (1 << 5) | 1, 0, "1980-01-01 00:00:00"},   // the first day the format has
        {(44 << 9) | (2 << 5) | 29, 0, "2024-02-29 00:00:00"},  // a leap day
        {0, 0, "-"},                                            // no date at all
        {(45 << 9) | (0 << 5) | 14, 0, "-"},                    // month 0
        {(45 << 9) | (13 << 5) | 14, 0, "-"},                   // month 13
        {(45 << 9) | (3 << 5) | 0, 0, "-"},                     // day 0
        {(45 << 9) | (2 << 5) | 29, 0, "-"},                    // 29 February in a common year
        {(45 << 9) | (4 << 5) | 31, 0, "-"},                    // 31 April
        {kDate, (24 << 11), "-"},                               // hour 24
        {kDate, (60 << 5), "-"},                                // minute 60
        {kDate, 30, "-"},                                       // second 60
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DosDateTimeText(c.date, c.time), c.text) << c.date << " " << c.time;
        EXPECT_EQ(DosDateTimeToEpoch(c.date, c.time).has_value(), std::string(c.text) != "-") << c.text;
    }
    std::tm local{};
    local.tm_year = 125, local.tm_mon = 2, local.tm_mday = 14, local.tm_hour = 15, local.tm_min = 9;
    local.tm_sec = 26, local.tm_isdst = -1;
    EXPECT_EQ(DosDateTimeToEpoch(kDate, kTime), std::mktime(&local));
}

}  // namespace
