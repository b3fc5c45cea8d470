// The spool's rules: when a retry is due, when a mail has expired, the wire form
// turned back into plain lines for the Sendmail program, and the last error of a stopped attempt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "formgate/mail/delivery/delivery_route.h"
#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/mail/delivery/sendmail_handoff.h"
#include "formgate/mail/delivery/spool.h"
#include "formgate/mail/delivery/spool_delivery.h"
#include "formgate/request/settings.h"
#include "platform/durable_file.h"
#include "tests/mail/mail_test_job.h"
#include "tests/mail/scripted_smtp_server.h"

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

// An id from the command line names a file in the spool's directories: only the spool's own
// form may, never a path that climbs out or another file beside a message.
TEST(SpoolRules, OnlyTheSpoolsOwnIdForm) {
    const struct {
        const char* text;
        bool id;
    } cases[] = {
        {"1800000000.000000001P42", true},
        {"1.123456789P1", true},
        {"18446744073709551615.999999999P4294967295", true},
        {"", false},
        {"..", false},
        {"../../../../x", false},
        {"1800000000.000000001P42/../../x", false},
        {"/etc/passwd", false},
        {"1800000000.000000001P42.reason", false},
        {"1800000000.000000001P42.part", false},
        {"1800000000.00000001P42", false},
        {"1800000000.0000000001P42", false},
        {"1800000000.000000001P", false},
        {".000000001P42", false},
        {"-1.000000001P42", false},
        {"1800000000.000000001p42", false},
        {"1800000000.000000001P42 ", false},
        {"123456789012345678901.000000001P42", false},
        {"1800000000.000000001P12345678901", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Spool::IsId(c.text), c.id) << "'" << c.text << "'";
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

// A server that greets and then says nothing: the attempt is stopped at the send's limit, which
// the last error names (the steps are shortened here: 60 s of 1 ms steps).
TEST(SpoolRules, AStoppedAttemptNamesTheLimitInItsLastError) {
    ScriptedSmtpServer silent("220 hi\r\n", {{"HELO", ""}});
    MailTestJob t;
    t.job.smtpHost = "127.0.0.1:" + std::to_string(silent.Port());
    Settings settings;
    settings.spoolDir = t.dir / "spool";
    Spool spool(settings.spoolDir);
    platform::FileInUse lock;
    std::string id;
    std::string error;
    SpoolEnvelope envelope;
    envelope.sender = "a@x.org";
    envelope.recipients = {"b@x.org"};
    auto content = [](std::FILE* file) { return std::fputs("Subject: s\r\n\r\nhi\r\n", file) >= 0; };
    ASSERT_TRUE(spool.Store(envelope, content, &lock, id, error)) << error;
    MailTiming timing;
    timing.workerWaitStep = std::chrono::milliseconds(1);
    DeliverySigner signer(settings);
    EXPECT_EQ(AttemptSpooled(t.job, settings, spool, id, *SingleRunRoute(settings, timing), signer), SpoolOutcome::kKept);
    EXPECT_EQ(spool.State(id).lastError, "no answer within 3 s");
}

}  // namespace
