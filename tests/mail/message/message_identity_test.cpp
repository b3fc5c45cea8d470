// The Date and Message-ID of a message, read back by Python's email.utils.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "formgate/mail/message/mail_date.h"
#include "formgate/mail/message/message_id.h"
#include "tests/mail/python_oracle.h"

namespace {

struct DateCase {
    const char* zone;  // a POSIX TZ value
    const char* offset;
};

TEST(MailDate, LocalTimeWithItsOffsetParsesToTheSameInstant) {
    // POSIX zones count hours west of UTC, so their sign is the reverse of the one in the mail:
    // "XST-05:30" is "+0530". The last row has minutes in a negative offset, where hours and
    // minutes must share the sign.
    const DateCase cases[] = {{"UTC0", "+0000"}, {"XST-05:30", "+0530"}, {"YST+03", "-0300"}, {"ZST+09:45", "-0945"}};
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    const std::time_t when = 1798124642;  // Thursday, 24 December 2026, 15:04:02 UTC
    for (const DateCase& c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        std::string date = FormatMailDate(when);
        EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}")))
            << date;
        EXPECT_TRUE(date.ends_with(c.offset)) << date;
        std::string parsed = RunPython(
            "import sys, email.utils\n"
            "print(int(email.utils.parsedate_to_datetime(sys.stdin.read()).timestamp()))\n",
            date);
        EXPECT_EQ(parsed, std::to_string(when) + "\n") << date;
    }
    // The zone belongs to the whole process, so it is put back for later tests. A TZ that was
    // unset is removed, since an empty one means something else.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(MessageId, RandomPartOfAThousandIdsNeverRepeats) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) ids.insert(MakeMessageId("example.org"));
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_TRUE(std::regex_match(*ids.begin(), std::regex("<[0-9a-f]{32}@example\\.org>"))) << *ids.begin();
}

// The sender's domain is used only if it has a dot and no empty label, then the host under the
// same rule, then "localhost". So "forms@localhost" gives way to the host, and "a@b..c" without a
// host ends at "localhost".
TEST(MessageId, DomainOfTheSiteSenderElseTheHost) {
    EXPECT_EQ(MessageIdDomain("forms@example.org", "web1.example.net"), "example.org");
    EXPECT_EQ(MessageIdDomain("", "web1.example.net"), "web1.example.net");
    EXPECT_EQ(MessageIdDomain("forms@", "web1"), "localhost") << "never a bare short name";
    EXPECT_EQ(MessageIdDomain("forms@localhost", "web1.example.net"), "web1.example.net");
    EXPECT_EQ(MessageIdDomain("", "bad host>"), "localhost");
    EXPECT_EQ(MessageIdDomain("a@b..c", ""), "localhost");
}

}  // namespace
