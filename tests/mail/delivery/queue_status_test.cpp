// formgatectl queue status through whole runs: what it shows of the spool, and --check's one line
// and exit status for monitoring: 0 with nothing failed and nothing older than QueueAlertMinutes,
// else 1 saying which.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/mail/refusing_port.h"
#include "tests/mail/spool_site.h"
#include "tests/support/file_io.h"

namespace {

// Takes one spool through its states in order: empty, one fresh mail, one overdue mail beside it,
// and finally one failed mail. The steps build on each other, since the overdue mail is a copy of
// the fresh one and must be dropped before the fresh one is made to expire. The SMTP port refuses
// connections, so no mail can leave the spool by being delivered. A second test runs formgatectl
// directly on a settings file that names no spool.
TEST(QueueStatus, CheckFailsOnAFailedMailOrOneWaitingTooLong) {
    RefusingPort down;
    SpoolSite site(down.Port());
    site.AddSettings("Delivery=queue\n");
    auto check = [&] { return site.Queue(down.Port(), {"status", "--check"}, "QueueAlertMinutes=30\n"); };

    fgtest::ProgramResult empty = check();
    EXPECT_EQ(empty.exitStatus, 0) << empty.output;
    EXPECT_EQ(empty.output, "QUEUE OK: 0 waiting, none failed; service not running\n");

    ASSERT_NE(site.Submit("fresh").output.find("Form Sent Successfully"), std::string::npos);
    // The bytes of a mail that formgate spooled itself serve as the model, so the overdue copy
    // differs from it in its id alone.
    std::string model = fgtest::ReadFile(site.Spool("new/" + site.Files("new")[0]));
    fgtest::ProgramResult fresh = check();
    EXPECT_EQ(fresh.exitStatus, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("QUEUE OK: 1 waiting, the oldest for 0 min"), std::string::npos) << fresh.output;

    // A mail spooled 31 minutes ago (the id tells when).
    std::string old = std::to_string(std::time(nullptr) - 31 * 60) + ".000000001P1";
    // The file name carries the age: 31 * 60 = 1860 seconds before now is one minute past the
    // limit of 30, and the reported 31 min stays right as long as the check runs within the next
    // minute.
    fgtest::WriteFile(site.Spool("new/" + old), model);
    fgtest::ProgramResult late = check();
    EXPECT_EQ(late.exitStatus, 1);
    // The first line break must be the last character, so nothing may follow the alert line.
    EXPECT_EQ(late.output.find('\n'), late.output.size() - 1) << "one line";
    EXPECT_NE(late.output.find("QUEUE ALERT: mail " + old + " has waited 31 min, longer than QueueAlertMinutes=30"),
              std::string::npos)
        << late.output;

    fgtest::ProgramResult status = site.Queue(down.Port(), {"status"});
    // Without --check the status is a plain report: it exits with 0 although the same spool has
    // just raised an alert.
    EXPECT_EQ(status.exitStatus, 0);
    EXPECT_NE(status.output.find("Waiting: 2 (the oldest, " + old + ", for 31 min)"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("Service: not running"), std::string::npos);

    // With the overdue mail gone, the alert checked below can come from the failed mail alone. The
    // count of 1 there also shows that a dropped mail is not counted as failed.
    ASSERT_EQ(site.Queue(down.Port(), {"drop", old}).exitStatus, 0);
    site.Queue(down.Port(), {"run"}, "SpoolExpireHours=0\n");  // the fresh one expires: failed/
    fgtest::ProgramResult failed = check();
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.output.find("QUEUE ALERT: 1 mail(s) failed in "), std::string::npos) << failed.output;
    EXPECT_NE(site.Queue(down.Port(), {"status"}).output.find("Failed:  1"), std::string::npos);
}

TEST(QueueStatus, WithoutSpoolDirItSaysSoAndFails) {
    fgtest::TempDir dir;
    // The settings are written by hand because SpoolSite brings a spool with it, and this case
    // needs a file without SpoolDir.
    fgtest::WriteFile(dir / "bare.ini", "[Quillpost]\nSMTP=127.0.0.1:1\n");
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", dir / "bare.ini", "status", "--check"};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult result = fgtest::RunProgram(run);
    // A queue that cannot be examined gives the same exit status as an alert, so monitoring does
    // not take a missing setting for a healthy queue.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find("QUEUE UNKNOWN: no SpoolDir is set"), std::string::npos) << result.output;
}

}  // namespace
