// ExtractCabinet and the measuring of cabinets on cabinets made by the project's writer: the files
// as stored, progress that accumulates, the pause after every written chunk, the silent failures
// for empty directories and missing cabinets, and the result: kept files, and the file and error
// an extraction stopped at.
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "setup/extract/extract_cabinet.h"
#include "setup/extract/extraction_host.h"
#include "setup/extract/setup_callbacks.h"
#include "tests/setup/recording_ui.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"
#include "tools/cabwriter/cab_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The bytes step by 7 and would repeat every 256, but i / 251 shifts them: the byte 256 places
// further on differs by 1 or 2. A chunk written twice or in the wrong place therefore shows in a
// comparison.
std::string Patterned(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return data;
}

// One compressed folder with three files. `big` is meant to exceed the 32768 bytes a cabinet data
// block can hold, so that it arrives in several writes; "Docs\b.txt" tests a path with the
// cabinet's backslash, and the last file has no data at all.
void WriteTestCabinet(const std::string& dir, const std::string& big) {
    std::vector<cabwriter::Folder> folders(1);
    folders[0].encoder = cabwriter::MakeMszipEncoder();
    folders[0].files.push_back({"big.bin", Bytes(big)});
    folders[0].files.push_back({"Docs\\b.txt", Bytes("second file")});
    folders[0].files.push_back({"empty.txt", {}});
    cabwriter::CabinetOptions options;
    options.cabinetName = [](unsigned) { return std::string("TEST.CAB"); };
    cabwriter::SaveCabinets(cabwriter::WriteCabinets(folders, options), dir);
}

// Trailing white space is cut before the separator is added. Only the empty text gives false and
// stays as it is; three blanks are not empty and end up as "/".
TEST(EnsureTrailingBackslash, EndsTheTextInOneSeparator) {
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"", false, ""},
        {"/srv/web", true, "/srv/web/"},
        {"/srv/web/", true, "/srv/web/"},
        {"/srv/web \t\r\n", true, "/srv/web/"},
        {"   ", true, "/"},
    };
    for (const auto& [text, result, after] : cases) {
        std::string changed = text;
        EXPECT_EQ(setup::EnsureTrailingBackslash(changed), result) << "'" << text << "'";
        EXPECT_EQ(changed, after) << "'" << text << "'";
    }
}

TEST(ExtractCabinet, ExtractsEveryFileWithProgressAndAPausePerChunk) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir cabinets;
    fgtest::TempDir target;
    const std::string big = Patterned(40000);
    WriteTestCabinet(cabinets.Path(), big);
    mkdir((target / "Docs").c_str(), 0755);
    setup::ExtractionHost& host = setup::TheExtractionHost();
    // Deliberately unlike the 40011 bytes in the cabinet, to show that the progress total is taken
    // from the host and not measured during extraction.
    host.extractTotalBytes = 123456;
    host.targetDir = target.Path();  // no separator yet
    // The position accumulates over extractions, so the check below looks at the difference and
    // not at an absolute value.
    int64_t positionBefore = hosted.progress.Position();
    std::string source = cabinets.Path();

    // A steady clock, so that a change of the system time cannot spoil the measurement.
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(setup::ExtractCabinet("TEST.CAB", source, host.targetDir));
    auto elapsed = std::chrono::steady_clock::now() - started;

    // Both directories are completed in the caller's own strings, which is why `source` is a
    // variable and not a temporary.
    EXPECT_EQ(host.targetDir, target.Path() + "/");
    EXPECT_EQ(source, cabinets.Path() + "/");
    EXPECT_EQ(fgtest::ReadFile(target / "big.bin"), big);
    EXPECT_EQ(fgtest::ReadFile(target / "Docs/b.txt"), "second file");
    // A file without data causes no write, but must still be created and given its date.
    struct stat empty;
    ASSERT_EQ(stat((target / "empty.txt").c_str(), &empty), 0);
    std::tm writersDefault{};  // 2025-01-01 00:00, the writer's default date and time
    // tm_year counts from 1900, so 125 is 2025, and tm_mon stays 0 for January. Cabinet times
    // carry no time zone and are read as local time; -1 lets mktime work out daylight saving.
    writersDefault.tm_year = 125, writersDefault.tm_mday = 1, writersDefault.tm_isdst = -1;
    EXPECT_EQ(empty.st_mtime, std::mktime(&writersDefault));
    EXPECT_EQ(hosted.progress.Total(), 123456);
    // 40000 bytes of big.bin and 11 of "second file"; the empty file adds nothing.
    EXPECT_EQ(hosted.progress.Position(), positionBefore + 40000 + 11);
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << "the extraction waits for nothing between its writes";
    EXPECT_EQ(hosted.ui.statusTexts.back(), "Extracting 'empty.txt' to '" + target.Path() + "/'...");
    EXPECT_TRUE(hosted.ui.messages.empty());
    EXPECT_EQ(setup::MeasureCabinetBytes("TEST.CAB", source), 40011);
}

// Each directory is left empty in turn. No redraw means the call gave up before it touched the
// progress window; a missing cabinet likewise shows no message and measures as 0 bytes.
TEST(ExtractCabinet, EmptyDirectoriesAndMissingCabinetsFailSilently) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir dir;
    std::string empty;
    std::string path = dir.Path();
    EXPECT_FALSE(setup::ExtractCabinet("TEST.CAB", empty, path));
    EXPECT_FALSE(setup::ExtractCabinet("TEST.CAB", path, empty));
    EXPECT_EQ(hosted.progress.redraws, 0);
    EXPECT_FALSE(setup::ExtractCabinet("MISSING.CAB", path, path));
    EXPECT_TRUE(hosted.ui.messages.empty());
    EXPECT_EQ(setup::MeasureCabinetBytes("MISSING.CAB", path), 0);
}

TEST(ExtractCabinet, ResultListsKeptFilesAndTheFileAndErrorItStoppedAt) {
    setuptest::HostedExtraction hosted;
    fgtest::TempDir cabinets;
    fgtest::TempDir target;
    std::vector<cabwriter::Folder> folders(1);
    // Stored without compression, so the sizes are predictable: 11 + 60000 bytes against a limit
    // of 40000 per cabinet. README.TXT fits into SET.CAB, while long.bin has to continue in
    // SET2.CAB.
    folders[0].encoder = cabwriter::MakeStoredEncoder();
    folders[0].files.push_back({"README.TXT", Bytes("new read-me")});
    folders[0].files.push_back({"long.bin", Bytes(Patterned(60000))});
    cabwriter::CabinetOptions options;
    options.maxDataPerCabinet = 40000;
    options.cabinetName = [](unsigned i) { return cabwriter::NumberedCabinetName("SET.CAB", i); };
    cabwriter::SaveCabinets(cabwriter::WriteCabinets(folders, options), cabinets.Path());
    fgtest::WriteFile(target / "README.TXT", "the owner's read-me");
    fgtest::WriteFile(target / "long.bin", "the version before");
    std::string source = cabinets.Path();
    std::string dir = target.Path();

    setup::ExtractResult result;
    EXPECT_TRUE(setup::ExtractCabinet("SET.CAB", source, dir, &result));
    EXPECT_TRUE(result.complete);
    EXPECT_FALSE(result.failure.has_value()) << result.failure->file << ": " << result.failure->reason;
    // Both files existed before, but only the read-me is kept under ".old"; long.bin is simply
    // replaced.
    EXPECT_EQ(result.keptAsOld, std::vector<std::string>{target.Path() + "/README.TXT.old"});
    EXPECT_EQ(fgtest::ReadFile(target / "README.TXT.old"), "the owner's read-me");

    // Without the second cabinet the next run breaks off in the middle of long.bin, after
    // README.TXT is done.
    ASSERT_EQ(std::remove((cabinets / "SET2.CAB").c_str()), 0);
    fgtest::WriteFile(target / "long.bin", "the version before");
    // The same result object is passed again, so what the first run left in it must be cleared.
    EXPECT_FALSE(setup::ExtractCabinet("SET.CAB", source, dir, &result));
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.keptAsOld.empty()) << "the read-me is the one installed now";
    ASSERT_TRUE(result.failure.has_value());
    EXPECT_EQ(result.failure->file, "long.bin");
    EXPECT_EQ(result.failure->readerError, CABERR_CABINET_NOT_FOUND);
    EXPECT_NE(result.failure->reason.find("the next cabinet 'SET2.CAB' cannot be used"), std::string::npos)
        << result.failure->reason;
    EXPECT_EQ(fgtest::ReadFile(target / "long.bin"), "the version before") << "no half-written file replaces it";
    // The exact listing also proves that the broken-off run left no partial file under another
    // name.
    EXPECT_EQ(fgtest::ListDirectory(target.Path()), (std::vector<std::string>{"README.TXT", "README.TXT.old", "long.bin"}));
}

}  // namespace
