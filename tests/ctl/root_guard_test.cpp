// formgatectl run as root against settings, a spool or a program that another user (here
// nobody, standing for the web server's user) could have changed: the escalation a break-in into
// the web server would try. Each hostile layout is refused with the path and the reason, and the
// Sendmail program another user chose never runs as root; the same layout root's alone delivers;
// --user runs the queue as that user, who reads the settings only after the switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/ctl/queue_site.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper, and the test would go on.
#define SKIP_UNLESS_ROOT() \
    if (geteuid() != 0) GTEST_SKIP() << "needs root: formgatectl's refusals are those of a run as root"

// The result of getpwnam is used unchecked here and in NobodyGid(), so the system must have a user
// nobody.
uid_t NobodyUid() { return getpwnam("nobody")->pw_uid; }
gid_t NobodyGid() { return getpwnam("nobody")->pw_gid; }

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
// continues. The same holds for SetMode().
void GiveToNobody(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), NobodyUid(), NobodyGid()), 0) << path; }

void SetMode(const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }

std::vector<std::string> RetryAll(const QueueSite& site) { return {"queue", "--ini", site.Ini(), "retry", "--all"}; }

TEST(RootGuard, RootRefusesWhatAnotherUserCouldHaveChanged) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* title;
        // Called once the site is complete, so the mail is already spooled when the layout
        // changes.
        std::function<void(const QueueSite&)> spoil;
        std::string what;     // the path's role in the refusal
        std::string path;     // the path named, relative to the site
        std::string problem;  // the reason, %SITE% standing for the site's directory
    };
    // The path named and the path in the reason can differ: a file is refused for a directory
    // above it as well. The group's name is looked up because nobody's group is not called the
    // same on every system.
    const Case cases[] = {
        {"the settings file belongs to another user", [](const QueueSite& s) { GiveToNobody(s.Ini()); },
         "the settings file", "etc/queue.ini", "%SITE%/etc/queue.ini belongs to nobody"},
        {"everyone may write the settings file", [](const QueueSite& s) { SetMode(s.Ini(), 0666); },
         "the settings file", "etc/queue.ini", "%SITE%/etc/queue.ini is writable by everyone (mode 0666)"},
        {"the settings' directory is the web server group's, as the package once had it",
         [](const QueueSite& s) {
             // The owner stays root and others get no rights, so the group's write bit is the only
             // thing left to object to. The refusal prints the setgid digit too: 2770.
             ASSERT_EQ(chown(s.Path("etc").c_str(), 0, NobodyGid()), 0);
             SetMode(s.Path("etc"), 02770);
         },
         "the settings file", "etc/queue.ini",
         "%SITE%/etc is writable by its group " + std::string(getgrgid(NobodyGid())->gr_name) + " (mode 2770)"},
        {"a directory two levels above the settings may be written by everyone",
         [](const QueueSite& s) {
             // Ini() becomes a link to open/deep/queue.ini. The refusal still names the link, but
             // its reason is open, two levels above the real file, so the directories of the
             // link's target must be examined, not just those of the link.
             fs::create_directories(s.Path("open/deep"));
             SetMode(s.Path("open"), 0777);
             fs::copy_file(s.Ini(), s.Path("open/deep/queue.ini"));
             fs::remove(s.Ini());
             fs::create_symlink(s.Path("open/deep/queue.ini"), s.Ini());
         },
         "the settings file", "etc/queue.ini", "%SITE%/open is writable by everyone (mode 0777)"},
        {"the spool belongs to another user", [](const QueueSite& s) { GiveToNobody(s.Path("spool")); },
         "the spool", "spool", "%SITE%/spool belongs to nobody"},
        {"a directory inside the spool belongs to another user",
         [](const QueueSite& s) { GiveToNobody(s.Path("spool/new")); }, "the spool", "spool/new",
         "%SITE%/spool/new belongs to nobody"},
        {"the Sendmail program belongs to another user", [](const QueueSite& s) { GiveToNobody(s.Sendmail()); },
         "the Sendmail program", "bin/sendmail", "%SITE%/bin/sendmail belongs to nobody"},
        {"the Sendmail program's directory may be written by everyone",
         [](const QueueSite& s) { SetMode(s.Path("bin"), 0777); }, "the Sendmail program", "bin/sendmail",
         "%SITE%/bin is writable by everyone (mode 0777)"},
        {"the log file belongs to another user (a link to /etc/passwd, say)",
         [](const QueueSite& s) {
             // Written first so that the file surely exists for lchown; it also empties the log,
             // which is why logBefore is read only after spoil.
             fgtest::WriteFile(s.Path("formgate.log"), "");
             GiveToNobody(s.Path("formgate.log"));
         },
         "the log file", "formgate.log", "%SITE%/formgate.log belongs to nobody"},
        {"TEMP belongs to another user", [](const QueueSite& s) { GiveToNobody(s.Path("tmp")); },
         "the TEMP directory", "tmp", "%SITE%/tmp belongs to nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QueueSite site;
        c.spoil(site);
        const std::string logBefore = site.Log();
        const std::string named = site.Path(c.path);
        std::string problem = c.problem;
        // 6 is the length of %SITE%, so "%SITE%/spool belongs to nobody" becomes the site's
        // directory followed by "/spool belongs to nobody". Each problem must hold the mark, since
        // replace throws when find returns npos.
        problem.replace(problem.find("%SITE%"), 6, site.Dir());
        // The second command names root with --user and uses run instead of retry: asking for root
        // outright must not get round the refusal.
        for (const std::vector<std::string>& arguments :
             {RetryAll(site), std::vector<std::string>{"--user", "root", "queue", "--ini", site.Ini(), "run"}}) {
            const fgtest::ProgramResult result = site.Ctl(arguments);
            EXPECT_EQ(result.exitStatus, 1) << result.output << result.errors;
            EXPECT_EQ(result.output, "");
            EXPECT_TRUE(result.errors.starts_with("formgatectl queue: refusing to run as root: " + c.what + " " +
                                                  named + " can be changed by others than root: " + problem + ".\n"))
                << result.errors;
            // The message must also show the way out, the same command run as another user.
            EXPECT_NE(result.errors.find("formgatectl --user www-data queue"), std::string::npos) << result.errors;
        }
        EXPECT_EQ(site.RanAs(), "") << "the program never ran";
        EXPECT_EQ(site.Waiting().size(), 1u) << "the spool is as it was";
        EXPECT_EQ(site.Log(), logBefore) << "nothing was logged";
    }
}

// The counterpart of the table above: the same site left unspoiled is delivered, so the refusals
// there come from what spoil changed and not from the site itself.
TEST(RootGuard, WhatIsRootsAloneIsDelivered) {
    SKIP_UNLESS_ROOT();
    QueueSite site;
    const fgtest::ProgramResult result = site.Ctl(RetryAll(site));
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
    EXPECT_EQ(site.RanAs(), "root\n");
    EXPECT_EQ(site.Waiting().size(), 0u);
}

// The way out: the queue run as the web server's user, whose files these are. The user is taken
// before the settings are read, so settings only root may read are not read at all.
TEST(RootGuard, UserRunsTheQueueAsThatUserFromTheStart) {
    SKIP_UNLESS_ROOT();
    QueueSite site;
    site.GiveAllTo(NobodyUid(), NobodyGid());
    // The files that nobody may work on below are refused to root first, with the program not run.
    const fgtest::ProgramResult refused = site.Ctl(RetryAll(site));
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(site.RanAs(), "");

    // Only the settings go back to root, with mode 0600; the spool and the program stay nobody's,
    // so reading the settings is the one step that can fail.
    ASSERT_EQ(lchown(site.Ini().c_str(), 0, 0), 0);
    SetMode(site.Ini(), 0600);
    std::vector<std::string> asNobody = RetryAll(site);
    // --user is an option of formgatectl itself and must stand before the command queue.
    asNobody.insert(asNobody.begin(), {"--user", "nobody"});
    const fgtest::ProgramResult unread = site.Ctl(asNobody);
    EXPECT_EQ(unread.exitStatus, 1);
    // Settings that cannot be read count as setting nothing, hence a message about SpoolDir and
    // not about permissions. Had root read the file before the switch, SpoolDir would have been
    // found.
    EXPECT_EQ(unread.errors, "formgatectl queue: " + site.Ini() + " sets no SpoolDir, so there is no spool to work on\n")
        << "nobody cannot read root's settings: the switch came first";
    EXPECT_EQ(site.RanAs(), "");

    // The mode is still 0600, so nobody can now read the file as its owner, and the same command
    // goes through.
    GiveToNobody(site.Ini());
    const fgtest::ProgramResult delivered = site.Ctl(asNobody);
    EXPECT_EQ(delivered.exitStatus, 0) << delivered.output << delivered.errors;
    EXPECT_EQ(site.RanAs(), "nobody\n");
    EXPECT_EQ(site.Waiting().size(), 0u);
    struct stat info {};
    ASSERT_EQ(stat(site.Path("formgate.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, NobodyUid()) << "the log was written as nobody";
}

// Status 2 sets these usage errors apart from the refusals, which exit with 1. One case names a
// user that does not exist, the other gives --user no name at all.
TEST(RootGuard, AUserThatCannotBeTakenIsAUsageError) {
    SKIP_UNLESS_ROOT();
    QueueSite site;
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
    } cases[] = {
        {{"--user", "no-such-user-here", "queue", "list"},
         "formgatectl: cannot run as no-such-user-here: there is no user 'no-such-user-here'\n"},
        {{"--user"}, "usage: formgatectl [--user NAME] COMMAND [ARGUMENTS]\n"},
    };
    for (const auto& c : cases) {
        const fgtest::ProgramResult result = site.Ctl(c.arguments);
        EXPECT_EQ(result.exitStatus, 2);
        // Only the beginning is compared, so further text after the usage line is allowed.
        EXPECT_TRUE(result.errors.starts_with(c.errors)) << result.errors;
    }
    EXPECT_EQ(site.RanAs(), "");
}

}  // namespace
