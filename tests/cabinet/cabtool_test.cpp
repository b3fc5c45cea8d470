// cabtool as a user runs it: listings, extraction with its options, testing, hostile names,
// damaged cabinets and sets with a missing cabinet, checked by output and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/cabinet/cab_fixtures.h"
#include "tests/cabinet/test_data.h"
#include "tests/support/file_io.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace cabtest {
namespace {

using fgtest::FileExists;
using fgtest::ReadFile;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs the program in `cwd` with a fixed environment. TZ=UTC makes the listed dates and the file
// times independent of the machine's time zone.
fgtest::ProgramResult Cabtool(const std::vector<std::string>& arguments, const std::string& cwd) {
    return fgtest::RunProgram({fgtest::BinPath("cabtool"), arguments, {"PATH=/usr/bin:/bin", "TZ=UTC"}, "", cwd});
}

// Writes the folders as cabinets into dir; returns the first cabinet's name.
std::string Save(const std::string& dir, std::vector<cabwriter::Folder> folders, uint32_t capacity = 0) {
    cabwriter::CabinetOptions options;
    options.maxDataPerCabinet = capacity;
    // The first cabinet keeps the name set.cab and later ones are numbered set2.cab, set3.cab and
    // so on, which the set test relies on when it removes one.
    options.cabinetName = [](unsigned i) { return cabwriter::NumberedCabinetName("set.cab", i); };
    const auto images = cabwriter::WriteCabinets(folders, options);
    cabwriter::SaveCabinets(images, dir);
    return images.front().name;
}

// One MSZIP and one stored folder, so a single cabinet covers both encodings. Names use
// backslashes, which the tool is expected to turn into directories. The sizes 9, 5 and 50000 add
// up to the 50014 bytes seen in the outputs below.
std::vector<cabwriter::Folder> Sample() {
    std::vector<cabwriter::Folder> folders;
    folders.push_back(MszipFolder({File("README.TXT", Bytes("read me\r\n")), File("Docs\\Guide.txt", Bytes("guide"))}));
    folders.push_back(StoredFolder({File("bin\\tool.dat", MakeContent(Content::Binary, 50000, 3))}));
    return folders;
}

TEST(Cabtool, ListShowsEveryEntry) {
    fgtest::TempDir dir;
    Save(dir.Path(), Sample());
    const auto r = Cabtool({"list", "set.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    // The whole text is compared, so column widths count too. Names appear with '/' although the
    // cabinet stores '\\'.
    EXPECT_EQ(r.output,
              "      Size  Date                 Folder  Compression  Name\n"
              "         9  2025-01-01 12:00:00  0       MSZIP        README.TXT\n"
              "         5  2025-01-01 12:00:00  0       MSZIP        Docs/Guide.txt\n"
              "     50000  2025-01-01 12:00:00  1       stored       bin/tool.dat\n"
              "3 files, 50014 bytes\n");
}

TEST(Cabtool, AnEntryWithoutADateIsListedWithADashAndKeepsItsExtractionTime) {
    fgtest::TempDir dir;
    std::vector<cabwriter::Folder> folders;
    cabwriter::FileEntry undated = File("undated.txt", Bytes("x"));
    // A packed date of zero has month 0 and day 0, which is no calendar date, so the tool has
    // nothing it could show or set.
    undated.date = 0;
    undated.time = 0;
    folders.push_back(MszipFolder({undated}));
    Save(dir.Path(), std::move(folders));
    auto r = Cabtool({"list", "set.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_NE(r.output.find("         1  -                    0       MSZIP        undated.txt\n"), std::string::npos)
        << r.output;
    const time_t before = time(nullptr);
    r = Cabtool({"extract", "set.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    struct stat st;
    ASSERT_EQ(stat((dir / "undated.txt").c_str(), &st), 0);
    // The file must be about as new as the extraction itself. One second of slack allows for the
    // file system's clock lagging slightly behind time().
    EXPECT_GE(st.st_mtime, before - 1);
}

TEST(Cabtool, ExtractWritesFilesWithTheirDates) {
    fgtest::TempDir dir;
    Save(dir.Path(), Sample());
    // Neither "out" nor "out/new" exists yet, so the tool has to create the whole path as well as
    // the directories from the names.
    const auto r = Cabtool({"extract", "set.cab", "-d", "out/new"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(r.output, "README.TXT\nDocs/Guide.txt\nbin/tool.dat\n");
    EXPECT_EQ(ReadFile(dir / "out/new/README.TXT"), "read me\r\n");
    EXPECT_EQ(ReadFile(dir / "out/new/Docs/Guide.txt"), "guide");
    EXPECT_EQ(ReadFile(dir / "out/new/bin/tool.dat"), Text(MakeContent(Content::Binary, 50000, 3)));
    struct stat st;
    ASSERT_EQ(stat((dir / "out/new/README.TXT").c_str(), &st), 0);
    // The value is noon UTC: 1735689600 for midnight plus 43200 seconds.
    EXPECT_EQ(st.st_mtime, 1735732800) << "2025-01-01 12:00:00 in the TZ the program ran with";
}

// Patterns respect case unless -i is given: "*.txt" takes Docs/Guide.txt, across the '/', but
// leaves README.TXT. With -L the names are lowercased before matching, so "readme.txt" finds it. A
// pattern without a match gives status 3, yet the files matched by other patterns are still
// written.
TEST(Cabtool, ExtractOptions) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::string errors = "";  // part of standard error
    } cases[] = {
        {"patterns select files", {"extract", "set.cab", "*.txt"}, 0, "Docs/Guide.txt\n", {"Docs/Guide.txt"},
         {"README.TXT", "bin/tool.dat"}},
        {"-L lowercases names", {"extract", "-L", "set.cab", "readme.txt"}, 0, "readme.txt\n", {"readme.txt"},
         {"README.TXT"}},
        {"-p writes to standard output", {"extract", "set.cab", "-p", "README.TXT", "Docs/*"}, 0, "read me\r\nguide",
         {}, {"README.TXT"}},
        {"-q is quiet", {"extract", "-q", "set.cab"}, 0, "", {"README.TXT", "bin/tool.dat"}, {}},
        {"a directory's name selects what is under it", {"extract", "set.cab", "Docs", "bin/"}, 0,
         "Docs/Guide.txt\nbin/tool.dat\n", {"Docs/Guide.txt", "bin/tool.dat"}, {"README.TXT"}},
        {"-i matches without regard to case", {"extract", "-i", "set.cab", "readme.*", "DOCS"}, 0,
         "README.TXT\nDocs/Guide.txt\n", {"README.TXT", "Docs/Guide.txt"}, {"bin/tool.dat"}},
        {"a pattern that matches nothing is reported", {"extract", "set.cab", "README.TXT", "nothing*", "readme.txt"}, 3,
         "README.TXT\n", {"README.TXT"}, {"bin/tool.dat"},
         "cabtool: no file in the cabinet matches 'nothing*'\ncabtool: no file in the cabinet matches 'readme.txt'\n"},
    };
    for (const auto& c : cases) {
        // A fresh directory per case keeps files written by an earlier case from upsetting the
        // checks for absent ones.
        fgtest::TempDir dir;
        Save(dir.Path(), Sample());
        const auto r = Cabtool(c.arguments, dir.Path());
        EXPECT_EQ(r.exitStatus, c.status) << c.name << ": " << r.errors;
        EXPECT_EQ(r.output, c.output) << c.name;
        EXPECT_NE(r.errors.find(c.errors), std::string::npos) << c.name << ": " << r.errors;
        for (const auto& p : c.present) EXPECT_TRUE(FileExists(dir / p)) << c.name << ": " << p;
        for (const auto& p : c.absent) EXPECT_FALSE(FileExists(dir / p)) << c.name << ": " << p;
    }
}

TEST(Cabtool, ExistingFilesAreKeptUnlessOverwritten) {
    fgtest::TempDir dir;
    Save(dir.Path(), Sample());
    fgtest::WriteFile(dir / "README.TXT", "mine");
    auto r = Cabtool({"extract", "set.cab"}, dir.Path());
    // Status 3 stands for a run that finished but left something out: the existing file keeps its
    // text while the other files are extracted.
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_NE(r.errors.find("README.TXT' exists and is kept"), std::string::npos) << r.errors;
    EXPECT_EQ(ReadFile(dir / "README.TXT"), "mine");
    EXPECT_EQ(ReadFile(dir / "Docs/Guide.txt"), "guide");
    r = Cabtool({"extract", "-o", "set.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(ReadFile(dir / "README.TXT"), "read me\r\n");
}

// Three ways out of the target: a leading "..", an absolute name, and a path that first goes down
// and then climbs two levels. Each must be refused by itself, without stopping the extraction of
// good.txt.
TEST(Cabtool, NamesOutsideTheTargetAreRefused) {
    fgtest::TempDir dir;
    std::vector<cabwriter::Folder> folders;
    folders.push_back(MszipFolder({File("..\\escape.txt", Bytes("x")), File("\\abs.txt", Bytes("y")),
                                   File("ok\\..\\..\\up.txt", Bytes("z")), File("good.txt", Bytes("fine"))}));
    Save(dir.Path(), std::move(folders));
    // Extracting into a subdirectory means that a file escaping by one level would land in `dir`,
    // where the checks below look for it.
    const auto r = Cabtool({"extract", "set.cab", "-d", "target"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 3);
    // The messages must quote the names as the cabinet stores them, with backslashes.
    for (const char* name : {"..\\escape.txt", "\\abs.txt", "ok\\..\\..\\up.txt"})
        EXPECT_NE(r.errors.find(std::string("refusing '") + name + "'"), std::string::npos) << name << r.errors;
    EXPECT_EQ(ReadFile(dir / "target/good.txt"), "fine");
    EXPECT_FALSE(FileExists(dir / "escape.txt"));
    EXPECT_FALSE(FileExists(dir / "up.txt"));
    EXPECT_FALSE(FileExists("/abs.txt"));
}

TEST(Cabtool, TestDecodesAndReportsDamage) {
    fgtest::TempDir dir;
    Save(dir.Path(), Sample());
    auto r = Cabtool({"test", "set.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(r.output, "3 files, 50014 bytes: all decoded and checked\n");
    // Testing decodes the files without writing them to disk.
    EXPECT_FALSE(FileExists(dir / "README.TXT"));

    std::string cab = ReadFile(dir / "set.cab");
    std::vector<uint8_t> bytes(cab.begin(), cab.end());
    // Skips the block header and flips one bit in the eleventh data byte of the second folder.
    // That folder is stored, so the changed byte would decode without complaint, and only the
    // checksum can reveal it.
    bytes[FirstDataBlockOffset(bytes, 1) + kCabDataSize + 10] ^= 1;
    fgtest::WriteFile(dir / "set.cab", std::string(bytes.begin(), bytes.end()));
    r = Cabtool({"test", "set.cab"}, dir.Path());
    // Damage gives status 1, unlike the 3 used when files are merely skipped or refused.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.errors,
              "cabtool: CABERR_CORRUPT_CABINET: the cabinet is damaged: an entry or data block cannot be read or a "
              "checksum does not match; file 'bin/tool.dat' in cabinet 'set.cab'\n");
}

TEST(Cabtool, FollowsASetAndReportsAMissingCabinet) {
    fgtest::TempDir dir;
    std::vector<cabwriter::Folder> folders;
    // The three files hold 120000 stored bytes, so at 50000 per cabinet the set needs at least
    // three. "two" covers bytes 30000 to 90000 and therefore begins in set.cab and ends in
    // set2.cab.
    folders.push_back(StoredFolder({File("one", MakeContent(Content::Random, 30000, 1)),
                                    File("two", MakeContent(Content::Random, 60000, 2)),
                                    File("three", MakeContent(Content::Random, 30000, 3))}));
    folders.push_back(MszipFolder({File("four", MakeContent(Content::Text, 50000, 4))}));
    const std::string first = Save(dir.Path(), std::move(folders), 50000);
    // Makes sure that the set really reaches a third cabinet before the tests depend on it.
    ASSERT_TRUE(FileExists(dir / "set3.cab"));
    auto r = Cabtool({"extract", "-q", first, "-d", "all"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    EXPECT_EQ(ReadFile(dir / "all/two"), Text(MakeContent(Content::Random, 60000, 2)));
    EXPECT_EQ(ReadFile(dir / "all/four"), Text(MakeContent(Content::Text, 50000, 4)));
    // Patterns hold for the files of every cabinet of the set, also without regard to case.
    r = Cabtool({"extract", "-q", "-i", first, "-d", "some", "TWO", "Four"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    // The exact listing shows both that the wanted files were found in later cabinets and that
    // nothing else was written.
    EXPECT_EQ(fgtest::ListDirectory(dir / "some"), (std::vector<std::string>{"four", "two"}));

    // Without set2.cab the file "two" cannot be completed. "one" lies wholly in the first cabinet,
    // so it must still be there after the failure.
    ASSERT_EQ(std::remove((dir / "set2.cab").c_str()), 0);
    r = Cabtool({"extract", "-q", first, "-d", "part"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("CABERR_CABINET_NOT_FOUND"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("next cabinet of 'set.cab'"), std::string::npos) << r.errors;
    EXPECT_TRUE(FileExists(dir / "part/one"));

    // A cabinet whose data runs on but which names no next cabinet.
    std::vector<cabwriter::Folder> cut;
    // A file of 60000 bytes passes the limit of 50000, so its data is split between two cabinets.
    cut.push_back(StoredFolder({File("long", MakeContent(Content::Random, 60000, 5))}));
    cabwriter::CabinetOptions options;
    options.maxDataPerCabinet = 50000;
    options.cabinetName = [](unsigned i) { return i == 0 ? std::string("last.cab") : std::string(); };
    const auto images = cabwriter::WriteCabinets(cut, options);
    // Only the first cabinet is saved, which leaves the file's data unfinished. The expected error
    // is a damaged cabinet, not a missing one, as there is no name to look for.
    fgtest::WriteFile(dir / "last.cab", Text(images[0].bytes));
    r = Cabtool({"extract", "-q", "last.cab", "-d", "last"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("CABERR_CORRUPT_CABINET"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("runs past its end with no next cabinet named"), std::string::npos) << r.errors;
}

TEST(Cabtool, HelpAndUsage) {
    fgtest::TempDir dir;
    auto r = Cabtool({"--help"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.output.find("Exit status: 0 success; 1"), std::string::npos);
    // These are no command at all, an unknown command, one argument too many and an unknown
    // option; each must end with status 2.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"unpack", "x.cab"}, {"list", "a", "b"}, {"list", "-z", "a"}}) {
        r = Cabtool(args, dir.Path());
        EXPECT_EQ(r.exitStatus, 2) << (args.empty() ? "" : args[0]);
    }
    // The command line is valid here and the work itself fails, so the status is 1 and not 2.
    r = Cabtool({"list", "missing.cab"}, dir.Path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.errors.find("CABERR_CABINET_NOT_FOUND"), std::string::npos);
}

}  // namespace
}  // namespace cabtest
