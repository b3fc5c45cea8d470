// formgatectl queue serve and the user it runs as: started as root it refuses before it touches
// the spool; with formgatectl --user NAME it runs as that user (its process under that user's id
// while it holds the spool, the spool made by that user); an ordinary user cannot name another.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "platform/presence_lock.h"
#include "tests/mail/serve_process.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The real user id of a running process, from /proc.
int UserOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) return std::stoi(line.substr(4));
    }
    return -1;
}

std::string WriteIni(const fgtest::TempDir& site) {
    std::string ini = site / "QUILPT.ini";
    fgtest::WriteFile(ini, "[Quillpost]\nSMTP=127.0.0.1:1\nSpoolDir=" + (site / "spool") + "\nLOGFILE=" + (site / "log") + "\n");
    return ini;
}

TEST(QueueServeUser, AsRootItNeedsUserAndThenRunsAsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can be refused";
    fgtest::TempDir site;
    std::string ini = WriteIni(site);
    {
        ServeProcess serve(ini, site / "errors");
        ASSERT_TRUE(serve.WaitForExit(std::chrono::seconds(10)));
        EXPECT_EQ(serve.ExitStatus(), 1);
        EXPECT_NE(fgtest::ReadFile(site / "errors").find("refuses to run as root"), std::string::npos);
        EXPECT_FALSE(fs::exists(site / "spool")) << "it touched the spool as root";
    }
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const auto& entry : fs::recursive_directory_iterator(site.Path())) chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    chown(site.Path().c_str(), nobody->pw_uid, nobody->pw_gid);
    ServeProcess serve(ini, site / "errors", {}, {"--user", "nobody"});
    ASSERT_TRUE(WaitFor([&] { return platform::PresenceHolder(site / "spool/service.lock") == serve.Pid(); },
                        std::chrono::seconds(10)))
        << fgtest::ReadFile(site / "errors");
    EXPECT_EQ(UserOf(serve.Pid()), static_cast<int>(nobody->pw_uid));
    struct stat lockFile {};
    ASSERT_EQ(stat((site / "spool/new").c_str(), &lockFile), 0);
    EXPECT_EQ(lockFile.st_uid, nobody->pw_uid) << "the spool was made by the user, not by root";
    serve.Signal(SIGTERM);
    ASSERT_TRUE(serve.WaitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(serve.ExitStatus(), 0);
}

TEST(QueueServeUser, AnOrdinaryUserCannotNameAnother) {
    if (geteuid() == 0) GTEST_SKIP() << "root may name any user";
    fgtest::TempDir site;
    ServeProcess serve(WriteIni(site), site / "errors", {}, {"--user", "root"});
    ASSERT_TRUE(serve.WaitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(serve.ExitStatus(), 2);
    EXPECT_NE(fgtest::ReadFile(site / "errors").find("only root can run as another user"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(site / "spool"));
}

}  // namespace
