// The cabwriter program as the build uses it: files from a directory into folders and sets,
// read back with cabtool; and its usage errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cabinet/test_data.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace cabtest {
namespace {

// Runs a built program in cwd, so the relative paths in the tests resolve inside the temporary
// directory, and passes it a fixed PATH and time zone.
fgtest::ProgramResult Tool(const std::string& name, const std::vector<std::string>& arguments, const std::string& cwd) {
    return fgtest::RunProgram({fgtest::BinPath(name), arguments, {"PATH=/usr/bin:/bin", "TZ=UTC"}, "", cwd});
}

// The small text files go into one folder and big.bin, after the "+", into another that is stored.
// Stored random data keeps its 150000 bytes, and at 60000 data bytes per cabinet that needs three
// cabinets, hence DISK3.CAB.
TEST(CabwriterProgram, PacksFoldersAndSetsThatCabtoolExtracts) {
    fgtest::TempDir dir;
    const auto big = MakeContent(Content::Random, 150000, 9);
    std::filesystem::create_directories(dir / "in/Harlon/Templates");
    std::filesystem::create_directories(dir / "out");
    fgtest::WriteFile(dir / "in/README.TXT", "hello\r\n");
    fgtest::WriteFile(dir / "in/Harlon/Templates/mail.txt", "Dear [NAME]");
    fgtest::WriteFile(dir / "in/big.bin", std::string(big.begin(), big.end()));
    auto r = Tool("cabwriter",
                  {"-C", "in", "-s", "60000", "-o", "out/DISK.CAB", "README.TXT", "Harlon/Templates/mail.txt", "+",
                   "-m", "stored", "big.bin"},
                  dir.Path());
    ASSERT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_TRUE(fgtest::FileExists(dir / "out/DISK3.CAB"));

    // Only the first cabinet is listed, so big.bin has to show there as running on into the next
    // one. The runs of spaces in the searched text pin the column layout too.
    r = Tool("cabtool", {"list", "out/DISK.CAB"}, dir.Path());
    EXPECT_NE(r.output.find("MSZIP        Harlon/Templates/mail.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("next    stored       big.bin"), std::string::npos) << r.output;

    // The command names only the first cabinet. big.bin can match only if extraction goes on
    // through the rest of the set and joins the pieces in order.
    r = Tool("cabtool", {"extract", "-q", "out/DISK.CAB", "-d", "x"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(fgtest::ReadFile(dir / "x/README.TXT"), "hello\r\n");
    EXPECT_EQ(fgtest::ReadFile(dir / "x/Harlon/Templates/mail.txt"), "Dear [NAME]");
    EXPECT_EQ(fgtest::ReadFile(dir / "x/big.bin"), std::string(big.begin(), big.end()));
}

TEST(CabwriterProgram, UsageErrors) {
    fgtest::TempDir dir;
    // Status 2 stands for a command line that can't be used, 1 for a valid one whose input file
    // doesn't exist.
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {{{"-o", "x.cab"}, 2}, {{"a.txt"}, 2}, {{"-m", "zip", "-o", "x.cab", "a"}, 2},
                 {{"-o", "x.cab", "missing.txt"}, 1}, {{"--help"}, 0}};
    for (const auto& c : cases) {
        const auto r = Tool("cabwriter", c.arguments, dir.Path());
        EXPECT_EQ(r.exitStatus, c.status) << c.arguments[0] << " " << r.errors;
    }
}

}  // namespace
}  // namespace cabtest
