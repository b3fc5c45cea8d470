// The spool (SpoolDir) through whole formgate and formgatectl runs: a mail server that is down,
// delays and refusals, formgate killed mid-send, two queue runs at once, a spool that cannot be
// written, and the hand-off to a Sendmail program (Debian's nullmailer and a stand-in).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/mail/form_site.h"
#include "tests/mail/real_smtp_server.h"
#include "tests/mail/spool_site.h"
#include "tests/mail/refusing_port.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;

// With a spool, the success page means the mail was stored, even if no server took it. The tests
// therefore check this page text separately from what the server received.
const char* const kSent = "Form Sent Successfully";
const char* const kFailed = "Error Sending Email!";

// The submissions go to a port that refuses connections, so each mail has one failed attempt
// behind it when the queue run starts with a working server.
TEST(Spool, FiftySubmissionsWhileTheServerIsDownArriveOnceEachWithOneQueueRun) {
    RefusingPort down;
    SpoolSite site(down.Port());
    for (int i = 0; i < 50; ++i) {
        fgtest::ProgramResult result = site.Submit("run" + std::to_string(i));
        ASSERT_NE(result.output.find(kSent), std::string::npos) << i << result.output << site.Log();
    }
    ASSERT_EQ(site.Files("new").size(), 50u);
    // The multiset keeps duplicates. That the set made from it still has 50 elements proves that
    // no two mails share a Message-ID.
    std::multiset<std::string> spooled = site.SpooledMessageIds();
    ASSERT_EQ(std::set<std::string>(spooled.begin(), spooled.end()).size(), 50u);

    // The server starts after the submissions and has its own port, so that port is handed to the
    // queue run in place of the refused one.
    RealSmtpServer server;
    site.Age("state", std::chrono::minutes(2));  // the first retry is due after a minute
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("50 delivered"), std::string::npos) << run.output;
    EXPECT_EQ(server.MessageCount(), 50);
    // A count of 50 would also fit one mail lost and another sent twice. Comparing the multisets
    // of ids rules that out.
    EXPECT_EQ(Received(server), spooled);
    EXPECT_TRUE(site.Files("new").empty());
    EXPECT_TRUE(site.Files("state").empty());
    EXPECT_TRUE(site.Files("tmp").empty());
    EXPECT_TRUE(site.TempFiles().empty());
}

// Replies starting with 4 are delays and keep the mail in new/. Those starting with 5 are refusals
// and move it to failed/. Each kind is tried at the recipient and at the data step.
TEST(Spool, ADelayIsRetriedAndARefusalGoesToFailedNeverToBeRetried) {
    struct Case {
        std::string option;
        std::string reply;
        bool refusal;  // moved to failed/ rather than kept
    } cases[] = {
        {"--rcpt-reply", "451 4.3.0 Try again later", false},
        {"--rcpt-reply", "550 5.1.1 No such user here", true},
        {"--data-reply", "452 4.3.1 Insufficient storage", false},
        {"--data-reply", "554 5.7.1 Message refused", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The server's port is not known yet, so the site starts with port 0 and gets the real
        // SMTP setting below. The site outlives the refusing server, as the later queue run still
        // needs its spool.
        SpoolSite site(0);
        {
            RealSmtpServer refusing({c.option, c.reply});
            site.Override("SMTP=" + Smtp(refusing.Port()));
            fgtest::ProgramResult result = site.Submit("one");
            EXPECT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
            EXPECT_EQ(refusing.MessageCount(), 0);
        }
        if (c.refusal) {
            ASSERT_EQ(site.Files("failed").size(), 2u);  // the message and its reason
            EXPECT_TRUE(site.Files("new").empty());
            // The first name listed is taken as the id, so this relies on the message being listed
            // before its own .reason file.
            std::string id = site.Files("failed")[0];
            EXPECT_EQ(fgtest::ReadFile(site.Spool("failed/" + id + ".reason")), "the server replied: " + c.reply + "\n");
            EXPECT_NE(site.Log().find("moved to failed/"), std::string::npos);
        } else {
            ASSERT_EQ(site.Files("new").size(), 1u);
            EXPECT_NE(fgtest::ReadFile(site.Spool("state/" + site.Files("new")[0])).find(c.reply), std::string::npos);
        }
        // The list must show the server's reply and the recipient for kept and failed mails alike,
        // so it has to cover failed/ as well as new/.
        fgtest::ProgramResult list = site.Queue(1, {"list"});
        EXPECT_NE(list.output.find(c.reply), std::string::npos) << list.output;
        EXPECT_NE(list.output.find("bob@y.org"), std::string::npos) << list.output;

        RealSmtpServer server;
        // After one attempt the wait is one minute, so ageing by two makes a kept mail due. For a
        // refused mail this shows that back-off is not what holds it: it is no longer in the
        // queue.
        site.Age("state", std::chrono::minutes(2));
        fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
        EXPECT_EQ(server.MessageCount(), c.refusal ? 0 : 1) << run.output << site.Log();
        EXPECT_TRUE(site.Files("new").empty());
        EXPECT_EQ(site.Files("failed").size(), c.refusal ? 2u : 0u);
    }
}

// The submission itself counts as the first attempt, so a run straight afterwards must wait out
// the first minute, while a retry by id goes ahead at once.
TEST(Spool, BackOffWaitsBeforeTheNextAttemptAndRetryDoesNot) {
    RefusingPort down;
    SpoolSite site(down.Port());
    ASSERT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    RealSmtpServer server;
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    EXPECT_NE(run.output.find("1 not yet due"), std::string::npos) << run.output;
    EXPECT_EQ(server.MessageCount(), 0);
    // The checked access throws on an empty list, which fails the test here instead of passing a
    // bad id on.
    std::string id = site.Files("new").at(0);
    fgtest::ProgramResult retry = site.Queue(server.Port(), {"retry", id});
    EXPECT_EQ(retry.exitStatus, 0) << retry.output << retry.errors;
    EXPECT_EQ(server.MessageCount(), 1);
    EXPECT_EQ(site.Queue(server.Port(), {"drop", id}).exitStatus, 1);  // nothing left to drop
}

// The server stays down throughout, so a mail can leave new/ by being dropped or by expiring, but
// not by delivery.
TEST(Spool, DropRemovesAWaitingMailAndAnExpiredOneGoesToFailed) {
    RefusingPort down;
    SpoolSite site(down.Port());
    ASSERT_NE(site.Submit("one").output.find(kSent), std::string::npos);
    ASSERT_NE(site.Submit("two").output.find(kSent), std::string::npos);
    std::vector<std::string> ids = site.Files("new");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(site.Queue(down.Port(), {"drop", ids[0]}).exitStatus, 0);
    EXPECT_EQ(site.Files("new"), std::vector<std::string>{ids[1]});
    // With SpoolExpireHours=0 every waiting mail has expired.
    fgtest::ProgramResult run = site.Queue(down.Port(), {"run"}, "SpoolExpireHours=0\n");
    // Expiry begins exactly at creation time plus the hours, so zero hours has already passed. It
    // also comes before back-off: this mail's first retry is not due yet, but it still moves to
    // failed/.
    EXPECT_TRUE(site.Files("new").empty()) << run.output;
    EXPECT_NE(fgtest::ReadFile(site.Spool("failed/" + ids[1] + ".reason")).find("expired after 0 hours"),
              std::string::npos);
}

// Runs formgate on the submission and kills it with SIGKILL after `delay`.
void SubmitAndKill(const SpoolSite& site, const std::string& mark, std::chrono::microseconds delay) {
    // The body is form-encoded, so %40 stands for the @ of each address. The mark goes in as it is
    // and must need no encoding.
    std::string body = "EMAIL=ann%40x.org&RECIPIENT=bob%40y.org&MARK=" + mark;
    int input[2];
    // A failed assertion returns from this helper but does not end the test that called it.
    ASSERT_EQ(pipe(input), 0);
    // The whole body is written before any reader exists, so it must fit in the pipe's buffer or
    // this call would block for good. The short marks used here keep it far below that.
    ASSERT_EQ(write(input[1], body.data(), body.size()), static_cast<ssize_t>(body.size()));
    // The write end is closed before the fork, so the child inherits no copy of it and sees the
    // end of its input after the body.
    close(input[1]);
    std::string program = fgtest::BinPath("formgate");
    std::string length = "CONTENT_LENGTH=" + std::to_string(body.size());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        std::freopen("/dev/null", "w", stdout);
        // On failure the child leaves with _exit, which skips the exit handlers and the stdio
        // buffers copied from the test process.
        if (chdir(site.Dir().Path().c_str()) != 0) _exit(127);
        char* argv[] = {program.data(), nullptr};
        std::string method = "REQUEST_METHOD=POST";
        std::string type = "CONTENT_TYPE=application/x-www-form-urlencoded";
        // The child gets these three CGI variables and nothing from the test's own environment.
        char* environment[] = {method.data(), type.data(), length.data(), nullptr};
        execve(program.c_str(), argv, environment);
        _exit(127);
    }
    close(input[0]);
    std::this_thread::sleep_for(delay);
    // If formgate has already finished, it stays a zombie until waitpid below collects it. Its pid
    // cannot have been reused, so the signal reaches no other process.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(Spool, KilledAtRandomPointsNothingHalfWrittenIsDeliveredAndLeftoversAreCleaned) {
    RealSmtpServer server;
    SpoolSite site(server.Port());
    // The fixed seed repeats the same delays, from 0 to 60 ms, on every run with the same library.
    // The point that formgate has reached by then still depends on the machine.
    std::mt19937 random(15);
    std::uniform_int_distribution<int> micros(0, 60000);
    for (int i = 0; i < 20; ++i) SubmitAndKill(site, "kill" + std::to_string(i), std::chrono::microseconds(micros(random)));
    std::set<std::string> waiting;
    for (const std::string& id : site.Files("new")) {
        std::string text = fgtest::ReadFile(site.Spool("new/" + id));
        // A message must not appear in new/ before it is whole, however early its writer was
        // killed.
        EXPECT_TRUE(Complete(text)) << id;
        std::size_t at = text.find("MARK:  ");
        // The label is 7 characters long. In "MARK:  kill3\r" with the label at 0, the \r is at
        // 12, so 12 - 0 - 7 = 5 characters are taken: "kill3".
        if (at != std::string::npos) waiting.insert(text.substr(at + 7, text.find('\r', at) - at - 7));
    }
    // Files left in tmp/ by killed processes have to look old before the queue run clears them
    // away.
    site.Age("tmp", std::chrono::hours(2));
    // Two hours is more than the longest back-off of one hour, so every waiting mail is due
    // whatever its number of attempts.
    site.Age("state", std::chrono::hours(2));
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    EXPECT_TRUE(site.Files("new").empty()) << run.output;
    EXPECT_TRUE(site.Files("tmp").empty()) << run.output;

    std::set<std::string> delivered;
    // The server numbers its messages from 1.
    for (int n = 1; n <= server.MessageCount(); ++n) {
        std::vector<std::string> mail = server.Summary(n);
        EXPECT_TRUE(Has(mail, "parts=1")) << n;  // a whole MIME message, never a cut one
        for (const std::string& line : mail) {
            std::size_t at = line.find("MARK:  ");
            // The mark ends at a backslash as well as at a line end, since the summary may show
            // line ends in escaped form. If neither follows, the rest of the line is taken.
            if (at != std::string::npos) delivered.insert(line.substr(at + 7, line.find_first_of("\\\r\n", at + 7) - at - 7));
        }
    }
    // The check goes one way: a mail delivered before its process was killed is in delivered but
    // not in waiting. As both are sets, a mail that arrived twice would not be noticed here.
    for (const std::string& mark : waiting) EXPECT_TRUE(delivered.count(mark)) << mark << " was spooled but not delivered";
}

TEST(Spool, TwoQueueRunsAtOnceDeliverEachOfAHundredMailsOnce) {
    RefusingPort down;
    SpoolSite site(down.Port());
    for (int i = 0; i < 100; ++i) ASSERT_NE(site.Submit("m" + std::to_string(i)).output.find(kSent), std::string::npos);
    std::multiset<std::string> spooled = site.SpooledMessageIds();
    ASSERT_EQ(spooled.size(), 100u);
    RealSmtpServer server;
    site.Age("state", std::chrono::minutes(2));
    site.Queue(server.Port(), {"list"});  // writes queue.ini once, before the runs read it
    // The program is started directly for both runs, because going through the site's helper again
    // would rewrite queue.ini while the other run may be reading it.
    fgtest::ProgramRun run;
    run.program = fgtest::BinPath("formgatectl");
    run.arguments = {"queue", "--ini", site.Dir() / "queue.ini", "run"};
    run.environment = {"PATH=/usr/bin:/bin"};
    fgtest::ProgramResult first;
    fgtest::ProgramResult second;
    // Each thread writes its own result and both just read the shared run description, so no lock
    // is needed. The results are read after the join.
    std::thread other([&] { second = fgtest::RunProgram(run); });
    first = fgtest::RunProgram(run);
    other.join();
    // How the two runs share the work is left open. What counts is that together they send 100
    // mails, with each id as often as it was spooled.
    EXPECT_EQ(server.MessageCount(), 100) << first.output << second.output;
    EXPECT_EQ(Received(server), spooled);
    EXPECT_TRUE(site.Files("new").empty());
}

// Mounts a file system for the test's own use; unmounted when the object goes.
class Mount {
public:
    // Mounting usually needs privileges the test may lack, so failure is recorded and not reported
    // as an error. Callers must ask Mounted() before relying on the file system.
    Mount(const std::string& source, const std::string& target, const char* type, unsigned long flags,
          const char* options) : target_(target) {
        fs::create_directories(target);
        mounted_ = mount(source.c_str(), target.c_str(), type, flags, options) == 0;
    }
    ~Mount() {
        // The lazy unmount succeeds even while something still uses the mount. Nothing is
        // unmounted if the mount had failed.
        if (mounted_) umount2(target_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string target_;
    bool mounted_ = false;
};

// The server is reachable in every case, so a count of zero at the end shows that a mail that
// cannot be spooled is not sent directly instead.
TEST(Spool, ASpoolThatCannotBeWrittenGivesTheFailurePageAndSendsNothing) {
    RealSmtpServer server;
    {
        SCOPED_TRACE("a spool path under a regular file");
        SpoolSite site(server.Port());
        // A regular file takes the place of the spool directory, so no subdirectory can be made
        // below it.
        fgtest::WriteFile(site.Spool(), "not a directory");
        fgtest::ProgramResult result = site.Submit("one");
        EXPECT_NE(result.output.find(kFailed), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find(kSent), std::string::npos);
        EXPECT_NE(site.Log().find("could not be spooled"), std::string::npos) << site.Log();
        EXPECT_TRUE(site.TempFiles().empty());
    }
    {
        SCOPED_TRACE("a full file system");
        SpoolSite site(server.Port());
        // Declared after the site, the mount is destroyed first, so it is gone before the site is.
        Mount small("tmpfs", site.Spool(), "tmpfs", 0, "size=64k");
        if (small.Mounted()) {
            // The subdirectories are made while there is still room, so that the failure comes
            // from writing the message and not from creating them.
            for (const char* part : {"tmp", "new", "failed", "state"}) fs::create_directories(site.Spool(part));
            std::FILE* filler = std::fopen(site.Spool("filler").c_str(), "wb");
            std::string block(4096, 'x');
            // Each block is flushed at once. Otherwise stdio could hold it in its buffer and the
            // full file system would show up late or not until fclose.
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
            }
            std::fclose(filler);
            fgtest::ProgramResult result = site.Submit(std::string(3000, 'y'));
            EXPECT_NE(result.output.find(kFailed), std::string::npos) << result.output;
            EXPECT_EQ(result.output.find(kSent), std::string::npos);
            // The failed write must leave nothing behind, neither a message in new/ nor a part of
            // one in tmp/.
            EXPECT_TRUE(site.Files("new").empty());
            EXPECT_TRUE(site.Files("tmp").empty());
        } else {
            // Without the right to mount, this case is skipped with a note and the other cases
            // still count.
            std::printf("no tmpfs could be mounted here; the full file system is not tried\n");
        }
    }
    {
        SCOPED_TRACE("a read-only spool");
        SpoolSite site(server.Port());
        fs::create_directories(site.Spool());
        // The directory is bound onto itself to make it a mount point. Read-only takes a second
        // step, because Linux ignores that flag on the first bind, and the remount changes this
        // mount alone.
        Mount bind(site.Spool(), site.Spool(), nullptr, MS_BIND, nullptr);
        if (bind.Mounted() && mount(nullptr, site.Spool().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            fgtest::ProgramResult result = site.Submit("one");
            EXPECT_NE(result.output.find(kFailed), std::string::npos) << result.output;
            EXPECT_EQ(result.output.find(kSent), std::string::npos);
        } else if (geteuid() != 0) {
            // Permission bits do not stop root from writing, so this way is for other users, when
            // the mount was not possible.
            fs::permissions(site.Spool(), fs::perms::owner_read | fs::perms::owner_exec);
            EXPECT_NE(site.Submit("one").output.find(kFailed), std::string::npos);
            // Write permission is given back so that the directory can be cleaned up afterwards.
            fs::permissions(site.Spool(), fs::perms::owner_all);
        }
    }
    EXPECT_EQ(server.MessageCount(), 0);
}

// A stand-in for the Sendmail program: notes its arguments and its input, and exits as told.
std::string StandIn(const FormSite& site, int status) {
    std::string path = site.Dir() / "sendmail";
    // The script writes its arguments, one to a line, and its input to files named after its own
    // path. Each call overwrites them, so they show the latest hand-off.
    fgtest::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\ncat > \"$0.in\"\nexit " +
                                std::to_string(status) + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(Sendmail, AStandInThatFailsLeavesTheMailSpooledOrGivesTheFailurePage) {
    // SMTP on this port would be refused, so a successful hand-off below must have gone through
    // the Sendmail program.
    RefusingPort unused;
    {
        SCOPED_TRACE("with a spool");
        SpoolSite site(unused.Port());
        std::string program = StandIn(site, 75);
        site.Override("Sendmail=" + program);
        fgtest::ProgramResult result = site.Submit("one");
        EXPECT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
        ASSERT_EQ(site.Files("new").size(), 1u);
        EXPECT_NE(fgtest::ReadFile(site.Spool("state/" + site.Files("new")[0])).find("exited with status 75"),
                  std::string::npos);
        // The sender follows -f, and -- ends the options, so a recipient beginning with a dash
        // would not be read as one. With -i, a line holding a single dot does not end the message.
        EXPECT_EQ(fgtest::ReadFile(program + ".args"), "-i\n-f\nann@x.org\n--\nbob@y.org\n");
        std::string input = fgtest::ReadFile(program + ".in");
        // The program gets plain lines ending in \n, not the \r\n of the wire form.
        EXPECT_EQ(input.find('\r'), std::string::npos);
        EXPECT_NE(input.find("\nMARK:  one\n"), std::string::npos) << input;
        EXPECT_NE(input.find("\nMessage-ID: <"), std::string::npos) << input;

        // The same path now holds a program that succeeds. Retrying with --all skips the back-off,
        // so the state needs no ageing.
        StandIn(site, 0);
        fgtest::ProgramResult retry = site.Queue(unused.Port(), {"retry", "--all"}, "Sendmail=" + program + "\n");
        EXPECT_EQ(retry.exitStatus, 0) << retry.output << retry.errors;
        EXPECT_TRUE(site.Files("new").empty());
    }
    {
        SCOPED_TRACE("without a spool");
        FormSite site(Smtp(unused.Port()), "");
        std::string program = StandIn(site, 75);
        site.AddSettings("Sendmail=" + program + "\n");
        fgtest::ProgramResult result =
            site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"MARK", "one"}});
        // With no spool to keep the mail for later, the program's failure has to reach the user as
        // the failure page.
        EXPECT_NE(result.output.find(kFailed), std::string::npos) << result.output;
        EXPECT_NE(site.Log().find("exited with status 75"), std::string::npos) << site.Log();
        EXPECT_TRUE(site.TempFiles().empty());
    }
}

// Debian's nullmailer with a configuration and queue of the test's own (its test prefix), its
// programs unpacked from its package into the test's directory (apt-get download, dpkg-deb -x):
// the machine's mail system is never used or needed. Unpacked() is false when the package
// cannot be had (no package lists, no network to the archive); the test then says so and skips.
class Nullmailer {
public:
    explicit Nullmailer(int smtpPort) {
        for (const char* part : {"bin", "sbin", "conf", "protocols", "queue/queue", "queue/tmp", "queue/failed"}) {
            fs::create_directories(dir_ / part);
        }
        fgtest::ProgramRun fetch;
        fetch.program = "/bin/sh";
        // Both commands run inside the test's directory, and the && makes the exit status nonzero
        // if either the download or the unpacking fails.
        fetch.arguments = {"-c", "apt-get download -q nullmailer && dpkg-deb -x nullmailer_*.deb unpacked"};
        fetch.environment = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
        fetch.workingDirectory = dir_.Path();
        const fgtest::ProgramResult fetched = fgtest::RunProgram(fetch);
        fetchOutput_ = fetched.output + fetched.errors;
        // Each pair gives a program's path in the package and its place under the test prefix,
        // where the system's usr/ level is left out.
        const std::pair<const char*, const char*> programs[] = {
            {"usr/sbin/sendmail", "sbin/sendmail"}, {"usr/bin/nullmailer-inject", "bin/nullmailer-inject"},
            {"usr/sbin/nullmailer-queue", "sbin/nullmailer-queue"}, {"usr/sbin/nullmailer-send", "sbin/nullmailer-send"},
            {"usr/lib/nullmailer/smtp", "protocols/smtp"}};
        unpacked_ = fetched.exitStatus == 0;
        for (const auto& [from, to] : programs) {
            // With an error code, copy_file returns false instead of throwing. After one failure,
            // the && skips the remaining copies and unpacked_ stays false.
            std::error_code error;
            unpacked_ = unpacked_ && fs::copy_file(dir_ / (std::string("unpacked/") + from), dir_ / to, error);
        }
        // nullmailer-queue wakes nullmailer-send through this named pipe when a new mail is
        // queued.
        mkfifo((dir_ / "queue/trigger").c_str(), 0600);
        // The line names the host, the protocol and its options. The protocol is the name of the
        // program copied into protocols/.
        fgtest::WriteFile(dir_ / "conf/remotes", "127.0.0.1 smtp --port=" + std::to_string(smtpPort) + "\n");
    }
    bool Unpacked() const { return unpacked_; }
    const std::string& FetchOutput() const { return fetchOutput_; }
    std::string Sendmail() const { return dir_ / "sbin/sendmail"; }
    std::string Environment() const { return "NULLMAILER_TEST_PREFIX=" + dir_.Path(); }

    // The Sendmail program for formgate: its children get a fixed environment, so this one sets
    // the test prefix itself and hands over to nullmailer's sendmail.
    std::string Program() const {
        std::string path = dir_ / "sendmail";
        // Quoting "$@" keeps each argument whole, and exec replaces the shell, so formgate sees
        // the input read and the exit status given by nullmailer's own sendmail.
        fgtest::WriteFile(path, "#!/bin/sh\nexport " + Environment() + "\nexec " + Sendmail() + " \"$@\"\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // Runs nullmailer-send until the server has `count` messages or ten seconds have passed.
    void Deliver(const RealSmtpServer& server, int count) const {
        pid_t pid = fork();
        if (pid == 0) {
            std::string program = dir_ / "sbin/nullmailer-send";
            std::string environment = Environment();
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            char* argv[] = {program.data(), nullptr};
            char* envp[] = {environment.data(), nullptr};
            execve(program.c_str(), argv, envp);
            _exit(127);
        }
        // The wait is 200 steps of 50 ms. Running out of time is not reported, so the caller must
        // check the message count itself.
        for (int i = 0; i < 200 && server.MessageCount() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // nullmailer-send keeps serving its queue until it is told to stop, so it is ended and
        // collected here.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

private:
    fgtest::TempDir dir_;
    bool unpacked_ = false;
    std::string fetchOutput_;
};

TEST(Sendmail, NullmailerTakesTheMailAndRelaysItToTheServer) {
    RealSmtpServer server;
    Nullmailer nullmailer(server.Port());
    if (!nullmailer.Unpacked()) {
        GTEST_SKIP() << "nullmailer's package could not be downloaded and unpacked (apt-get download nullmailer), so "
                        "its hand-off is not tried; the stand-in Sendmail tests still run:\n"
                     << nullmailer.FetchOutput();
    }
    RefusingPort unused;
    FormSite site(Smtp(unused.Port()), "Sendmail=" + nullmailer.Program() + "\n");
    fgtest::ProgramResult result =
        site.Post({{"EMAIL", "ann@x.org"}, {"RECIPIENT", "bob@y.org"}, {"SUBJECT", "Order"}, {"MARK", "relayed"}});
    ASSERT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
    // The success page above shows just that nullmailer queued the mail. Relaying it takes this
    // separate step.
    nullmailer.Deliver(server, 1);
    ASSERT_EQ(server.MessageCount(), 1) << site.Log();
    std::vector<std::string> mail = server.Summary(1);
    for (const char* line : {"mail_from=ann@x.org", "rcpt=bob@y.org", "Subject=Order", "parts=1"}) {
        EXPECT_TRUE(Has(mail, line)) << line;
    }
}

// The spool keeps the whole message: uploads removed with the request still arrive with the queue run.
TEST(Spool, AnUploadSpooledWhileTheServerIsDownArrivesWithItsFileAfterTheRequestEnded) {
    RefusingPort down;
    SpoolSite site(down.Port());
    const std::string boundary = "----fgSpoolUpload";
    // The length is given explicitly because the text holds a zero byte, where a plain C string
    // would end. The 12 bytes and the 70000 after them make 70012.
    const std::string bytes = std::string("%PDF-1.4\r\n\0\xff", 12) + std::string(70000, 'x');
    auto text = [&](const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // The file name's literal is split before "e.pdf" because a hex escape takes every hex digit
    // that follows, and the e would become part of \x9F.
    const std::string body = text("RECIPIENT", "bob@y.org") + text("EMAIL", "ann@x.org") + "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"Gr\xC3\xBC\xC3\x9F" "e.pdf\"\r\n"
                             "Content-Type: application/pdf\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
    fgtest::ProgramResult result =
        fgtest::RunProgram(site.PostRun(body, {"CONTENT_TYPE=multipart/form-data; boundary=" + boundary}));
    ASSERT_NE(result.output.find(kSent), std::string::npos) << result.output << site.Log();
    ASSERT_EQ(site.Files("new").size(), 1u);
    // The uploaded file is already gone, so the queue run can take its bytes from nowhere but the
    // spool.
    EXPECT_TRUE(site.TempFiles().empty());

    RealSmtpServer server;
    site.Age("state", std::chrono::minutes(2));
    fgtest::ProgramResult run = site.Queue(server.Port(), {"run"});
    ASSERT_EQ(server.MessageCount(), 1) << run.output << run.errors << site.Log();
    std::vector<std::string> mail = server.Summary(1);
    // The two parts are the form's text and the upload.
    EXPECT_EQ(WithPrefix(mail, "parts=").front(), "2");
    EXPECT_EQ(WithPrefix(mail, "part2.filename=").front(), "Gr\xC3\xBC\xC3\x9F" "e.pdf");
    // The full 70012 bytes must arrive, so the zero byte did not cut the file short and its line
    // end was not changed in length.
    EXPECT_EQ(WithPrefix(mail, "part2.size=").front(), std::to_string(bytes.size()));
    EXPECT_TRUE(site.Files("new").empty());
}

}  // namespace
