// The spool's rules in memory: when a retry is due, when a mail has expired, and the wire form
// turned back into plain lines for the Sendmail program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/request/settings.h"

namespace {

TEST(SpoolRules, RetriesWaitOneFiveFifteenThirtyMinutesThenAnHour) {
    struct Case {
        int attempts;
        int minutesSinceLast;
        bool due;
    } cases[] = {
        {0, 0, true},     {1, 0, false},    {1, 1, true},    {2, 4, false},   {2, 5, true},
        {3, 14, false},   {3, 15, true},    {4, 29, false},  {4, 30, true},   {5, 59, false},
        {5, 60, true},    {40, 59, false},  {40, 60, true},
    };
    const std::time_t now = 1'800'000'000;
    for (const Case& c : cases) {
        SpoolState state;
        state.attempts = c.attempts;
        state.lastAttempt = now - c.minutesSinceLast * 60;
        EXPECT_EQ(SpoolAttemptDue(state, now), c.due) << c.attempts << " attempts, " << c.minutesSinceLast << " min";
    }
}

TEST(SpoolRules, AMailExpiresAfterSpoolExpireHours) {
    Settings settings;
    EXPECT_EQ(settings.spoolExpireHours, 120);
    const std::time_t created = 1'800'000'000;
    EXPECT_FALSE(SpoolExpired(settings, created, created + 120 * 3600 - 1));
    EXPECT_TRUE(SpoolExpired(settings, created, created + 120 * 3600));
    EXPECT_EQ(Spool::CreatedAt("1800000000.000000001P42"), created);
}

TEST(SpoolRules, WireFormBecomesPlainLinesWithTheStuffedDotsTakenAway) {
    struct Case {
        const char* wire;
        const char* plain;
    } cases[] = {
        {"Subject: s\r\n\r\nbody\r\n", "Subject: s\n\nbody\n"},
        {"..\r\n..hidden\r\na.b\r\n", ".\n.hidden\na.b\n"},
        {"...\r\n", "..\n"},
        {"x\r\n\r\n", "x\n\n"},
    };
    for (const Case& c : cases) {
        // Whole, and in pieces of one byte: a line end or a stuffed dot may fall between two sends.
        for (std::size_t piece : {std::string_view(c.wire).size(), std::size_t{1}}) {
            std::FILE* plain = std::tmpfile();
            PlainLineOutput output(plain);
            std::string_view wire = c.wire;
            for (std::size_t at = 0; at < wire.size(); at += piece) output.Send(wire.substr(at, piece));
            std::rewind(plain);
            std::string got;
            for (int ch; (ch = std::fgetc(plain)) != EOF;) got.push_back(static_cast<char>(ch));
            EXPECT_EQ(got, c.plain) << c.wire << " in pieces of " << piece;
            std::fclose(plain);
        }
    }
}

}  // namespace
