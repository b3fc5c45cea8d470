// formgatectl queue given ids that climb out of the spool or name another file: each is a usage
// error (exit 2) and nothing inside or outside the spool is touched. `drop ../../../../x` once
// removed x, `retry ../..` moved files about.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/ctl/queue_site.h"
#include "tests/support/file_io.h"

namespace {

namespace fs = std::filesystem;

TEST(QueueIds, AnIdOutsideTheSpoolsOwnFormIsAUsageError) {
    QueueSite site;
    const std::string spooled = site.Waiting().at(0);
    // Files an attacker would aim at: beside the spool, and beside the spooled mail.
    fgtest::WriteFile(site.Path("victim"), "keep me\n");
    fgtest::WriteFile(site.Path("spool/new/" + spooled + ".reason"), "planted\n");
    fs::create_directories(site.Path("spool/failed"));
    fgtest::WriteFile(site.Path("spool/failed/x"), "planted\n");
    const std::string logBefore = site.Log();
    const std::string ids[] = {
        "../../victim",
        "../../../../" + site.Path("victim"),
        "..",
        "../new/" + spooled,
        spooled + "/../../../victim",
        spooled + ".reason",
        "x",
        site.Path("victim"),
        "-1.000000000P1",
        spooled + "\n",
    };
    for (const std::string& id : ids) {
        for (const char* action : {"drop", "retry"}) {
            SCOPED_TRACE(std::string(action) + " '" + id + "'");
            const fgtest::ProgramResult result = site.Ctl({"queue", "--ini", site.Ini(), action, id});
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(result.output, "");
            EXPECT_EQ(result.errors, "formgatectl queue: '" + id +
                                         "' is not a spool id; ids look like 1767400000.123456789P4242 "
                                         "(formgatectl queue list shows them)\n");
        }
    }
    EXPECT_EQ(fgtest::ReadFile(site.Path("victim")), "keep me\n");
    EXPECT_EQ(fgtest::ReadFile(site.Path("spool/new/" + spooled + ".reason")), "planted\n");
    EXPECT_EQ(fgtest::ReadFile(site.Path("spool/failed/x")), "planted\n");
    EXPECT_EQ(site.Waiting(), (std::vector<std::string>{spooled, spooled + ".reason"}));
    EXPECT_EQ(site.RanAs(), "") << "nothing was delivered";
    EXPECT_EQ(site.Log(), logBefore);

    // Ids of the spool's form still work, a planted name is no mail of its list.
    const fgtest::ProgramResult list = site.Ctl({"queue", "--ini", site.Ini(), "list"});
    EXPECT_NE(list.output.find(spooled + " "), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("planted"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find(" x "), std::string::npos) << list.output;
    EXPECT_EQ(site.Ctl({"queue", "--ini", site.Ini(), "drop", "1800000000.000000001P1"}).exitStatus, 1)
        << "a well-formed id that is not there is not found";
    const fgtest::ProgramResult dropped = site.Ctl({"queue", "--ini", site.Ini(), "drop", spooled});
    EXPECT_EQ(dropped.exitStatus, 0) << dropped.errors;
    EXPECT_EQ(site.Waiting(), (std::vector<std::string>{spooled + ".reason"}));
}

}  // namespace
